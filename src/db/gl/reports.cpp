#include "db/gl/reports.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

#include "db/gl/amounts.hpp"
#include "db/gl/posting.hpp"
#include "util/day_texts.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::db {

using util::DayText;
using util::DayTexts;
using util::order_by_texts;

namespace {

constexpr const char* kGlReportsNames =
    "SELECT account_code, account_name FROM chart_of_accounts WHERE company_id = ?1 "
    "ORDER BY account_code";
constexpr const char* kBalances =
    "SELECT e.account_code, "
    "gl_sum(CASE WHEN j.transaction_date < ?2 THEN e.debit END) AS opening_debit, "
    "gl_sum(CASE WHEN j.transaction_date < ?2 THEN e.credit END) AS opening_credit, "
    "gl_sum(CASE WHEN j.transaction_date >= ?2 THEN e.debit END) AS period_debit, "
    "gl_sum(CASE WHEN j.transaction_date >= ?2 THEN e.credit END) AS period_credit "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date <= ?3 "
    "GROUP BY e.account_code ORDER BY e.account_code";
constexpr const char* kOpeningAll =
    "SELECT e.account_code, gl_sum(e.debit) AS debit, gl_sum(e.credit) AS credit "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date < ?2 "
    "GROUP BY e.account_code ORDER BY e.account_code";
// The totals before a date, per account: the months before its month, then the days of its
// month before it (see migration gl_month_totals: a date is before another exactly so).
// A sum that left the integers, or an odd line among them, makes that account inexact.
// The month's row leads (CROSS JOIN keeps that order): else every day of the history was
// read to find the month's.
constexpr const char* kOpeningTotals =
    "SELECT account_code, sum(odd_lines) = 0 AND typeof(gl_bani_sum(debit_bani)) = 'integer' "
    "AND typeof(gl_bani_sum(credit_bani)) = 'integer', gl_bani_sum(debit_bani), "
    "gl_bani_sum(credit_bani) FROM ("
    "SELECT account_code, odd_lines, debit_bani, credit_bani FROM gl_month_totals "
    "WHERE company_id = ?1 AND month < substr(?2, 1, 7) "
    "UNION ALL SELECT d.account_code, d.odd_lines, d.debit_bani, d.credit_bani "
    "FROM gl_month_totals m CROSS JOIN gl_day_totals d ON d.company_id = m.company_id "
    "AND d.account_code = m.account_code AND d.transaction_date >= m.month "
    "AND d.transaction_date < ?2 WHERE m.company_id = ?1 AND m.month = substr(?2, 1, 7)) "
    "GROUP BY account_code";
constexpr const char* kDayAfter = "SELECT date(?1, '+1 day')";
// A partner's lines carry its fiscal code; an individual customer without one is known by
// its partner id alone (?4, NULL for a partner with a code).
constexpr const char* kOpeningPartner =
    "SELECT e.account_code, gl_sum(e.debit) AS debit, gl_sum(e.credit) AS credit "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date < ?2 AND (e.partner_cui = ?3 OR "
    "(e.partner_cui IS NULL AND e.customer_id = ?4)) "
    "GROUP BY e.account_code ORDER BY e.account_code";
// A customer of the company that has no fiscal code, by its id.
constexpr const char* kUncodedCustomer =
    "SELECT id FROM contacts WHERE company_id = ?1 AND id = ?2 AND (cui IS NULL OR TRIM(cui) = "
    "'')";
// The document a note shows: its own number, but for a payment or an advance settlement,
// whose notes are keyed by their row, the number of the invoice they belong to, and for a
// stock document, whose notes are keyed by its id or its stock rows' ids, that document's
// own series and number. A stock document without a number (a production order, a
// disassembly, a count) is named by the last eight characters of its id in capitals, as
// its printed vouchers name it.
#define NIR_NUMBER(n)                                                                         \
  "CASE WHEN COALESCE(" n ".nir_series, '') = '' THEN CAST(" n ".nir_number AS TEXT) ELSE " n \
  ".nir_series || '-' || " n ".nir_number END"
#define SHORT_REFERENCE(id) "upper(substr(" id ", -8))"
#define STOCK_ROW_DOCUMENT \
  "COALESCE((SELECT CASE s.doc_type "                                                            \
  "WHEN 'NIR' THEN (SELECT 'NIR ' || " NIR_NUMBER("n") " FROM nir_documents n WHERE n.id = "     \
  "s.doc_ref) "                                                                                  \
  "WHEN 'AVIZ' THEN (SELECT 'Aviz ' || a.full_number FROM avize a WHERE a.id = s.doc_ref) "      \
  "WHEN 'PRODUCTION' THEN 'Producție ' || " SHORT_REFERENCE("s.doc_ref") " "                    \
  "WHEN 'DEZMEMBRARE' THEN 'Dezmembrare ' || " SHORT_REFERENCE("s.doc_ref") " "                    \
  "ELSE NULLIF(trim(COALESCE(s.doc_type, '') || ' ' || COALESCE(s.doc_ref, '')), '') END "       \
  "FROM stock_ledger s WHERE s.id = j.source_id), 'STK-' || " SHORT_REFERENCE("j.source_id") ")"
#define NOTE_DOCUMENT \
  "COALESCE(CASE j.source_type "                                                               \
  "WHEN 'NIR' THEN (SELECT " NIR_NUMBER("n") " FROM nir_documents n WHERE n.id = j.source_id) " \
  "WHEN 'AVIZ' THEN (SELECT a.full_number FROM avize a WHERE a.id = j.source_id) "             \
  "WHEN 'AVIZ_RECLASS' THEN (SELECT a.full_number FROM avize a WHERE a.id = j.source_id) "     \
  "WHEN 'STOCK' THEN " STOCK_ROW_DOCUMENT " "                                                  \
  "WHEN 'DEZMEMBRARE' THEN " SHORT_REFERENCE("j.source_id") " "                                \
  "WHEN 'INVENTORY' THEN " SHORT_REFERENCE("j.source_id") " "                                  \
  "WHEN 'PAYMENT' THEN (SELECT i.full_number FROM payments p JOIN invoices i ON i.id = "       \
  "p.invoice_id WHERE p.id = j.source_id) "                                                    \
  "WHEN 'RECEIVED_PAYMENT' THEN (SELECT NULLIF(ri.number, '') FROM received_invoice_payments " \
  "p JOIN received_invoices ri ON ri.id = p.received_invoice_id WHERE p.id = j.source_id) "    \
  "WHEN 'ADVANCE_STORNO' THEN (SELECT i.full_number FROM advance_invoice_settlements s JOIN "  \
  "invoices i ON i.id = s.final_invoice_id WHERE s.id = j.source_id) "                         \
  "WHEN 'ADVANCE_RECV_STORNO' THEN (SELECT NULLIF(ri.number, '') FROM "                        \
  "advance_received_settlements s JOIN received_invoices ri ON ri.id = s.final_received_id "   \
  "WHERE s.id = j.source_id) END, j.transaction_id)"
// A note's explanation; the notes of a disassembly or a count written before they named
// their document by its short reference carry its whole id, shown as that reference.
#define NOTE_DESCRIPTION                                                                 \
  "CASE WHEN j.source_type IN ('DEZMEMBRARE', 'INVENTORY') THEN replace(j.description, " \
  "j.source_id, " SHORT_REFERENCE("j.source_id") ") ELSE j.description END"

// A month's lines in index order, note by note within each day (no sorter holding the
// range's lines): the caller puts each day's notes in the order the cards show them, by
// number (the last column) and note. Ordering by every column of the notes' date index and
// then its row id tells the planner that each index entry is one note, so a note's lines
// come in their order from the lines index instead of through a small sort per note; the
// order is the one by date, note and line.
#define NOTE_INDEX_ORDER                                                                   \
  "j.transaction_date, j.id, j.transaction_id, j.journal_id, j.source_type, j.source_id, " \
  "j.description, j.rowid"
constexpr const char* kLinesAll =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", " NOTE_DESCRIPTION
    ", j.transaction_id, "
    "e.account_code, e.debit, e.credit, e.amount_fx_foreign, e.currency_code "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "ORDER BY " NOTE_INDEX_ORDER ", e.record_id";
// The same with each line's partner (its fiscal code, then its customer id) after them.
constexpr const char* kLinesPartner =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", " NOTE_DESCRIPTION
    ", j.transaction_id, "
    "e.account_code, e.debit, e.credit, e.amount_fx_foreign, e.currency_code, "
    "e.partner_cui, e.customer_id FROM gl_journal j "
    "JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "AND e.journal_pk IN (SELECT journal_pk FROM gl_entry WHERE partner_cui = ?4 OR "
    "(partner_cui IS NULL AND customer_id = ?5)) "
    "ORDER BY j.transaction_date, j.id, e.record_id";
// The register's lines in the same index order; the caller puts each day's notes by number
// and note, as the cards do.
constexpr const char* kGlReportsRegister =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", " NOTE_DESCRIPTION
    ", j.transaction_id, e.account_code, e.debit, e.credit FROM gl_journal j "
    "JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "ORDER BY " NOTE_INDEX_ORDER ", e.record_id";
// The notes of one day holding a line of an account (?3), with all their lines, read as
// kLinesAll reads them.
constexpr const char* kCardDayLines =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", " NOTE_DESCRIPTION
    ", j.transaction_id, "
    "e.account_code, e.debit, e.credit, e.amount_fx_foreign, e.currency_code "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date = ?2 AND EXISTS (SELECT 1 FROM gl_entry x "
    "WHERE x.journal_pk = j.id AND x.account_code = ?3) "
    "ORDER BY " NOTE_INDEX_ORDER ", e.record_id";
// One note's lines, read as kGlReportsRegister reads them.
constexpr const char* kGlReportsNote =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", " NOTE_DESCRIPTION
    ", j.transaction_id, e.account_code, e.debit, e.credit FROM gl_journal j "
    "JOIN gl_entry e ON e.journal_pk = j.id WHERE j.id = ?1 ORDER BY e.record_id";
#undef NOTE_DOCUMENT
#undef NOTE_DESCRIPTION
#undef STOCK_ROW_DOCUMENT
#undef SHORT_REFERENCE
#undef NIR_NUMBER
#undef NOTE_INDEX_ORDER
// A range's day totals per account and day, in account and date order (of one account with
// ?4); the fourth column is 0 where a day's sums are not to be taken in bani.
#define PAGE_DAYS                                                                              \
  "SELECT account_code, transaction_date, lines, odd_lines = 0 AND typeof(debit_bani) = "      \
  "'integer' AND typeof(credit_bani) = 'integer', debit_bani, credit_bani FROM gl_day_totals " \
  "WHERE company_id = ?1 AND transaction_date >= ?2 AND transaction_date <= ?3 "
constexpr const char* kPageDays = PAGE_DAYS "ORDER BY account_code, transaction_date";
constexpr const char* kPageAccountDays =
    PAGE_DAYS "AND account_code = ?4 ORDER BY account_code, transaction_date";
#undef PAGE_DAYS
// A day's amounts (of one account with ?3), for a day whose totals are not in bani.
constexpr const char* kDayAmounts =
    "SELECT e.debit, e.credit FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date = ?2 AND (?3 IS NULL OR e.account_code = ?3)";

// The range's packed search rows (see gl_note_search_packs).
constexpr const char* kSearchPacks =
    "SELECT transaction_date, texts, marks FROM gl_note_search_packs "
    "WHERE company_id = ?1 AND transaction_date >= ?2 AND transaction_date <= ?3";
// The range's search rows left out of a pack whose text holds the lower-cased term (?4), with
// their line counts and their lines' accounts. A row whose text was cleared (its document
// comes from a row that changed since) is worked out again as it is written.
// A day's notes with their numbers, and their search rows with line counts, accounts and
// texts (worked out again where cleared), both in note order, read from their indexes.
constexpr const char* kSearchDayNotes =
    "SELECT id, COALESCE(transaction_id, '') FROM gl_journal "
    "WHERE company_id = ?1 AND transaction_date = ?2 ORDER BY id";
constexpr const char* kSearchDayRows =
    "SELECT s.journal_pk, s.lines, s.accounts, COALESCE(s.text, (SELECT v.text FROM "
    "gl_note_search_source v WHERE v.journal_pk = s.journal_pk)) FROM gl_note_search s "
    "WHERE s.company_id = ?1 AND s.transaction_date = ?2 ORDER BY s.journal_pk";
constexpr const char* kSearchUnpacked =
    "SELECT s.transaction_date, s.lines, s.accounts FROM gl_note_search s "
    "INDEXED BY idx_gl_note_search_unpacked "
    "WHERE s.company_id = ?1 AND s.transaction_date >= ?2 AND s.transaction_date <= ?3 "
    "AND s.pack IS NULL AND instr(COALESCE(s.text, (SELECT v.text FROM gl_note_search_source v "
    "WHERE v.journal_pk = s.journal_pk)), ?4) > 0";

std::string gl_reports_money(const Decimal& d) { return gl_money_text(d); }

// A stored amount with its text as the reports show it. Plain two-decimal text already is
// that text; any other text is read as parse_gl_money reads it (a warning for one that is
// no number) and written again.
struct ReportsAmount {
  Decimal value;
  DayText text;
};

// The value of a stored amount, as reports_amount reads it.
Decimal stored_amount(std::string_view stored) {
  if (const auto units = plain_bani(stored)) return Decimal::from_scaled(*units, 2);
  return parse_gl_money(stored);
}

ReportsAmount reports_amount(std::string_view stored, DayTexts& texts) {
  if (const auto units = plain_bani(stored))
    return {Decimal::from_scaled(*units, 2), texts.add(stored)};
  const Decimal value = parse_gl_money(stored);
  return {value, texts.add(gl_reports_money(value))};
}

std::string gl_reports_name_of(const std::unordered_map<std::string, std::string>& names,
                               const std::string& code) {
  auto it = names.find(code);
  return it == names.end() ? code : it->second;
}

DayText document_of(std::string_view journal, std::string_view number, DayTexts& texts) {
  std::string joined;
  joined.reserve(journal.size() + 1 + number.size());
  joined.append(journal).append(" ").append(number);
  return texts.add(util::trim(joined));
}

// A line's account and amounts, columns 6 to 8 of the reads below.
struct ReportsLine {
  DayText account;
  ReportsAmount debit, credit;
};

ReportsLine reports_line(const Statement& st, DayTexts& texts) {
  ReportsLine l;
  l.account = texts.add(st.optional_text_view(6).value_or(""));
  l.debit = reports_amount(st.optional_text_view(7).value_or(""), texts);
  l.credit = reports_amount(st.optional_text_view(8).value_or(""), texts);
  return l;
}

// A note of the day being read: its run [first, end) among the day's lines, with the
// number and the key by which a day's notes are shown.
struct ReportsDayNote {
  DayText order, note;
  std::size_t first = 0, end = 0;
  DayText document, description;
};

// Reads a range's lines, in index order note by note, and hands over each day's notes in
// the order shown with the day's date, their texts in `texts`; `line` reads each line's
// own columns from 6 on. Columns 0 to 5: the note's key, date, journal, document,
// description and number. Reading stops once `day` answers false.
template <class Line>
void reports_read_days(Statement& st, DayTexts& texts, std::vector<Line>& lines,
                       std::vector<ReportsDayNote>& notes, const std::function<void(Line&)>& line,
                       const std::function<bool(std::string_view date)>& day) {
  std::string date;  // of the day being read
  while (st.step()) {
    const std::string_view pk = st.optional_text_view(0).value_or("");
    if (notes.empty() || texts.view(notes.back().note) != pk) {
      const std::string_view on = st.optional_text_view(1).value_or("");
      if (!notes.empty() && date != on) {
        order_by_texts(notes, texts, &ReportsDayNote::order, &ReportsDayNote::note);
        if (!day(date)) return;
        lines.clear();
        notes.clear();
        texts.clear();
      }
      if (notes.empty()) date = on;
      const DayText number = texts.add(st.optional_text_view(5).value_or(""));
      const DayText id = texts.add(pk);
      const DayText document = document_of(st.optional_text_view(2).value_or(""),
                                           st.optional_text_view(3).value_or(""), texts);
      const DayText description = texts.add(st.optional_text_view(4).value_or(""));
      notes.push_back({number, id, lines.size(), lines.size(), document, description});
    }
    line(lines.emplace_back());
    notes.back().end = lines.size();
  }
  order_by_texts(notes, texts, &ReportsDayNote::order, &ReportsDayNote::note);
  day(date);
}

// A line of a note as the cards read it; `shown` when it goes on a card (with a partner,
// only its lines).
struct CardLine : ReportsLine {
  DayText fx, currency;
  bool shown = true, debit_side = false, credit_side = false;
};

// Columns 6 to 10 of the cards' reads.
void read_card_line(const Statement& st, DayTexts& texts, CardLine& l) {
  static_cast<ReportsLine&>(l) = reports_line(st, texts);
  l.fx = texts.add_optional(st.optional_text_view(9));
  l.currency = texts.add_optional(st.optional_text_view(10));
  l.debit_side = l.debit.value > 0;
  l.credit_side = !l.debit_side && l.credit.value > 0;
}

// A side's first accounts, up to three distinct: enough to tell whether one other than a
// line's own remains.
struct Side {
  std::string_view account[3];
  int n = 0;
  void add(std::string_view a) {
    for (int i = 0; i < n; ++i)
      if (account[i] == a) return;
    if (n < 3) account[n++] = a;
  }
  // The contra account of a line of `own` on the other side: the one account there
  // besides it, "%" for several, empty for none.
  std::string_view contra(std::string_view own) const {
    std::string_view only;
    int others = 0;
    for (int i = 0; i < n; ++i)
      if (account[i] != own) {
        only = account[i];
        ++others;
      }
    return others > 1 ? std::string_view("%") : only;
  }
};

// Each shown line of a note handed to `entry` with its contra account, read from the other
// side of the note: a debit line's from the credit lines, any other's from the debits.
template <class Entry>
void note_card_lines(const std::vector<CardLine>& lines, const DayTexts& texts,
                     const ReportsDayNote& n, Entry&& entry) {
  Side debits, credits;
  for (std::size_t i = n.first; i < n.end; ++i) {
    if (lines[i].debit_side) debits.add(texts.view(lines[i].account));
    if (lines[i].credit_side) credits.add(texts.view(lines[i].account));
  }
  for (std::size_t i = n.first; i < n.end; ++i) {
    const CardLine& l = lines[i];
    if (!l.shown) continue;
    const std::string_view account = texts.view(l.account);
    entry(l, account, (l.debit_side ? credits : debits).contra(account));
  }
}

// A card's entry for a line, with the card's balance after it.
AccountLedgerEntryView card_entry(std::string_view date, const ReportsDayNote& n, const CardLine& l,
                                  std::string_view contra, const DayTexts& texts,
                                  const Decimal& running, const std::string& balance) {
  AccountLedgerEntryView e{date,
                           texts.view(n.document),
                           texts.view(n.description),
                           contra,
                           texts.view(l.debit.text),
                           texts.view(l.credit.text),
                           balance,
                           running.is_negative() ? "C" : "D",
                           std::nullopt,
                           std::nullopt};
  if (l.fx.present && !util::trim(texts.view(l.fx)).empty()) e.amount_fx_foreign = texts.view(l.fx);
  if (l.currency.present && !util::trim(texts.view(l.currency)).empty())
    e.currency_code = texts.view(l.currency);
  return e;
}

// A card's opening, totals and closing as the cards show them.
void card_figures(AccountLedger& out, const Decimal& opening, const Decimal& debit,
                  const Decimal& credit) {
  out.opening_debit = gl_reports_money(opening > 0 ? opening : Decimal());
  out.opening_credit = gl_reports_money(opening.is_negative() ? -opening : Decimal());
  out.total_debit = gl_reports_money(debit);
  out.total_credit = gl_reports_money(credit);
  const Decimal closing = opening + debit - credit;
  out.closing_debit = gl_reports_money(closing > 0 ? closing : Decimal());
  out.closing_credit = gl_reports_money(closing.is_negative() ? -closing : Decimal());
}

bool less_than_ban(const Decimal& a, const Decimal& b) {
  return (a - b).abs() < Decimal::from_scaled(1, 2);
}

// Debit and credit in bani per account before `before`, from the month and day totals: a
// row per account and earlier month, whatever the years of history. Nothing where a sum
// there is not exact in bani.
std::optional<std::map<std::string, std::pair<std::int64_t, std::int64_t>>> bani_before(
    Connection& conn, std::string_view company_id, std::string_view before) {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
  auto totals = conn.prepare(kOpeningTotals);
  totals.bind(1, company_id).bind(2, before);
  while (totals.step()) {
    if (totals.int64(1) == 0) return std::nullopt;
    sums[totals.text(0)] = {totals.int64(2), totals.int64(3)};
  }
  return sums;
}

// Net openings (debit minus credit) per account before `from`, from the month and day
// totals when they are exact there, else by summing the lines' texts.
std::unordered_map<std::string, Decimal> net_openings(Connection& conn, std::string_view company_id,
                                                      std::string_view from) {
  std::unordered_map<std::string, Decimal> opening;
  if (const auto bani = bani_before(conn, company_id, from)) {
    for (const auto& [code, s] : *bani)
      opening[code] = Decimal::from_scaled(s.first, 2) - Decimal::from_scaled(s.second, 2);
    return opening;
  }
  auto st = conn.prepare(kOpeningAll);
  st.bind(1, company_id).bind(2, from);
  while (st.step()) opening[st.text(0)] = round2(sum_column(st, 1) - sum_column(st, 2));
  return opening;
}

// A day of a page's range: its lines and their sums, in bani while those are exact.
struct PageDay {
  std::string date;
  std::int64_t lines = 0;
  bool exact = true;
  std::int64_t debit_bani = 0, credit_bani = 0;
  Decimal debit, credit;  // set by day_sums
};

// Adds a row of kPageDays (from column 1 on) to its day.
void add_day_row(const Statement& st, PageDay& day) {
  day.lines += st.int64(2);
  day.exact = day.exact && st.int64(3) != 0 &&
              !__builtin_add_overflow(day.debit_bani, st.int64(4), &day.debit_bani) &&
              !__builtin_add_overflow(day.credit_bani, st.int64(5), &day.credit_bani);
}

// Each day's sums: from the bani where they are exact, else from its lines' texts (of
// `account` alone when given), as the whole reports sum them.
void day_sums(Connection& conn, std::string_view company_id, std::vector<PageDay>& days,
              const std::optional<std::string_view>& account) {
  std::optional<Statement> amounts;
  for (PageDay& d : days) {
    if (d.exact) {
      d.debit = Decimal::from_scaled(d.debit_bani, 2);
      d.credit = Decimal::from_scaled(d.credit_bani, 2);
      continue;
    }
    if (amounts)
      amounts->reset();
    else
      amounts.emplace(conn.prepare(kDayAmounts));
    amounts->bind(1, company_id).bind(2, d.date).bind(3, account);
    d.debit = d.credit = Decimal();
    while (amounts->step()) {
      d.debit += stored_amount(amounts->optional_text_view(0).value_or(""));
      d.credit += stored_amount(amounts->optional_text_view(1).value_or(""));
    }
  }
}

// The day holding line `offset` of the days' lines (counted from 0), and the lines of the
// days before it; the caller knows `offset` is within the days.
std::pair<std::size_t, std::int64_t> day_at(const std::vector<PageDay>& days, std::int64_t offset) {
  std::int64_t before = 0;
  std::size_t k = 0;
  while (k + 1 < days.size() && before + days[k].lines <= offset) before += days[k++].lines;
  return {k, before};
}

// A register row of a line of a note.
JournalRegisterRowView register_row(std::int64_t nr_crt, std::string_view date,
                                    const ReportsDayNote& note, const ReportsLine& l,
                                    const DayTexts& texts) {
  const std::string_view account = texts.view(l.account);
  // Every line shows its account: a negative amount (a reduction) stays on its side, and a
  // line of zero on both sides is shown as a debit.
  const bool credit_side = !l.credit.value.is_zero();
  const bool debit_side = !l.debit.value.is_zero() || !credit_side;
  return {nr_crt,
          date,
          texts.view(note.document),
          texts.view(note.description),
          debit_side ? account : std::string_view(),
          credit_side ? account : std::string_view(),
          texts.view(l.debit.text),
          texts.view(l.credit.text)};
}

// Whether a note's document or explanation holds the lower-cased term, in any case.
bool register_note_matches(const ReportsDayNote& note, const DayTexts& texts,
                           std::string_view lower) {
  return util::to_lower(texts.view(note.document)).find(lower) != std::string::npos ||
         util::to_lower(texts.view(note.description)).find(lower) != std::string::npos;
}

// How many of a search row's accounts (one a line) hold `search` as typed.
std::int64_t lines_holding(std::string_view accounts, std::string_view search) {
  std::int64_t n = 0;
  while (!accounts.empty()) {
    const auto cut = accounts.find('\n');
    if (accounts.substr(0, cut).find(search) != std::string_view::npos) ++n;
    accounts.remove_prefix(cut == std::string_view::npos ? accounts.size() : cut + 1);
  }
  return n;
}

// A search page found by reading the whole range, each line matched as it is shown: its
// note's document or explanation holds `lower`, or its account holds `search` as typed.
void register_search_scan(Connection& conn, std::string_view company_id, std::string_view from,
                          std::string_view to, std::int64_t offset, std::int64_t limit,
                          std::string_view search, std::string_view lower,
                          JournalRegisterPage& page,
                          const std::function<void(const JournalRegisterRowView&)>& row) {
  DayTexts texts;
  std::vector<ReportsLine> lines;
  std::vector<ReportsDayNote> notes;
  std::int64_t n = 0, left = limit;
  auto st = conn.prepare(kGlReportsRegister);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  reports_read_days<ReportsLine>(
      st, texts, lines, notes, [&](ReportsLine& l) { l = reports_line(st, texts); },
      [&](std::string_view date) {
        for (const auto& note : notes) {
          const bool note_matches = register_note_matches(note, texts, lower);
          for (std::size_t i = note.first; i < note.end; ++i) {
            ++n;
            if (!note_matches &&
                texts.view(lines[i].account).find(search) == std::string_view::npos)
              continue;
            if (page.matching_rows++ < offset || left == 0) continue;
            row(register_row(n, date, note, lines[i], texts));
            --left;
          }
        }
        return true;
      });
}

}  // namespace

std::unordered_map<std::string, std::string> account_names(Connection& conn,
                                                           std::string_view company_id) {
  std::unordered_map<std::string, std::string> names;
  auto st = conn.prepare(kGlReportsNames);
  st.bind(1, company_id);
  while (st.step()) names[st.text(0)] = st.text(1);
  return names;
}

TrialBalance load_account_balances(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to) {
  auto conn = pool.acquire();
  return load_account_balances(*conn, company_id, from, to);
}

TrialBalance load_account_balances(Connection& connection, std::string_view company_id,
                                   std::string_view from, std::string_view to) {
  const auto names = account_names(connection, company_id);
  TrialBalance tb;
  Decimal t[8];
  Connection* conn = &connection;
  // Per account: opening debit and credit, period debit and credit.
  struct Sums {
    std::string code;
    Decimal sum[4];
  };
  std::vector<Sums> sums;
  {
    // The month and day totals in bani answer unless a day up to `to` holds a line whose
    // amount is not plain two-decimal text, or a sum left the integers: then the texts are
    // summed. The period is what stands before the day after `to` less the opening (a
    // range that ends before it starts has none, as the lines tell).
    auto after = conn->prepare(kDayAfter);
    after.bind(1, to);
    const std::optional<std::string> day_after =
        after.step() ? after.optional_text(0) : std::nullopt;
    std::optional<std::map<std::string, std::pair<std::int64_t, std::int64_t>>> opening, through;
    if (day_after && from <= to) opening = bani_before(*conn, company_id, from);
    if (opening) through = bani_before(*conn, company_id, *day_after);
    if (through) {
      sums.reserve(through->size());
      for (const auto& [code, t] : *through) {
        const auto o = opening->find(code);
        const std::pair<std::int64_t, std::int64_t> open =
            o == opening->end() ? std::pair<std::int64_t, std::int64_t>{0, 0} : o->second;
        Sums s{code,
               {Decimal::from_scaled(open.first, 2), Decimal::from_scaled(open.second, 2),
                Decimal::from_scaled(t.first, 2) - Decimal::from_scaled(open.first, 2),
                Decimal::from_scaled(t.second, 2) - Decimal::from_scaled(open.second, 2)}};
        sums.push_back(std::move(s));
      }
    } else {
      auto lines = conn->prepare(kBalances);
      lines.bind(1, company_id).bind(2, from).bind(3, to);
      while (lines.step()) {
        sums.push_back({lines.text(0),
                        {sum_column(lines, 1), sum_column(lines, 2), sum_column(lines, 3),
                         sum_column(lines, 4)}});
      }
    }
  }
  for (const auto& s : sums) {
    const std::string& code = s.code;
    const Decimal opening = round2(s.sum[0] - s.sum[1]);
    const Decimal period_debit = round2(s.sum[2]);
    const Decimal period_credit = round2(s.sum[3]);
    const Decimal od = opening > 0 ? opening : Decimal();
    const Decimal oc = opening.is_negative() ? -opening : Decimal();
    if (od.is_zero() && oc.is_zero() && period_debit.is_zero() && period_credit.is_zero()) continue;
    const Decimal td = od + period_debit, tc = oc + period_credit;
    const Decimal closing = td - tc;
    const Decimal cd = closing > 0 ? closing : Decimal();
    const Decimal cc = closing.is_negative() ? -closing : Decimal();
    const Decimal row[8] = {od, oc, period_debit, period_credit, td, tc, cd, cc};
    for (int i = 0; i < 8; ++i) t[i] += row[i];
    tb.rows.push_back({code, gl_reports_name_of(names, code), gl_reports_money(od),
                       gl_reports_money(oc), gl_reports_money(period_debit),
                       gl_reports_money(period_credit), gl_reports_money(td), gl_reports_money(tc),
                       gl_reports_money(cd), gl_reports_money(cc)});
  }
  tb.balanced = less_than_ban(t[0], t[1]) && less_than_ban(t[2], t[3]) &&
                less_than_ban(t[4], t[5]) && less_than_ban(t[6], t[7]);
  tb.total_opening_debit = gl_reports_money(t[0]);
  tb.total_opening_credit = gl_reports_money(t[1]);
  tb.total_period_debit = gl_reports_money(t[2]);
  tb.total_period_credit = gl_reports_money(t[3]);
  tb.total_total_debit = gl_reports_money(t[4]);
  tb.total_total_credit = gl_reports_money(t[5]);
  tb.total_closing_debit = gl_reports_money(t[6]);
  tb.total_closing_credit = gl_reports_money(t[7]);
  return tb;
}

std::vector<AccountLedger> account_ledger_each(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::optional<std::string>& partner,
    const std::function<void(std::string_view account, const AccountLedgerEntryView&)>& entry) {
  auto conn = pool.acquire();
  // The openings and the lines of one state of the books.
  Transaction snapshot(*conn, Transaction::Mode::Deferred);
  const auto names = account_names(*conn, company_id);
  std::optional<std::string> uncoded;  // the partner id of an individual without a code
  if (partner) {
    auto st = conn->prepare(kUncodedCustomer);
    st.bind(1, company_id).bind(2, *partner);
    if (st.step()) uncoded = util::format_saft_partner_id(st.text(0), "");
  }
  std::unordered_map<std::string, Decimal> opening;
  if (partner) {
    auto st = conn->prepare(kOpeningPartner);
    st.bind(1, company_id).bind(2, from).bind(3, *partner).bind(4, uncoded);
    while (st.step()) opening[st.text(0)] = round2(sum_column(st, 1) - sum_column(st, 2));
  } else {
    opening = net_openings(*conn, company_id, from);
  }
  using Line = CardLine;
  struct Card {
    AccountLedger out;
    Decimal opening, running, debit, credit;
  };
  std::map<std::string, Card, std::less<>> cards;
  auto card_of = [&](std::string_view code) -> Card& {
    auto it = cards.find(code);
    if (it != cards.end()) return it->second;
    Card c;
    c.out.account_code = std::string(code);
    c.out.account_name = gl_reports_name_of(names, c.out.account_code);
    auto o = opening.find(c.out.account_code);
    c.opening = o == opening.end() ? Decimal() : o->second;
    c.running = c.opening;
    return cards.emplace(std::string(code), std::move(c)).first->second;
  };
  for (const auto& [code, net] : opening) card_of(code);
  DayTexts texts;
  std::vector<Line> lines;
  std::vector<ReportsDayNote> notes;
  // Each note is entered on its cards whole.
  auto enter_note = [&](std::string_view date, const ReportsDayNote& n) {
    note_card_lines(
        lines, texts, n, [&](const Line& l, std::string_view account, std::string_view contra) {
          Card& c = card_of(account);
          c.running += l.debit.value - l.credit.value;
          c.debit += l.debit.value;
          c.credit += l.credit.value;
          const std::string balance = gl_reports_money(c.running.abs());
          entry(c.out.account_code, card_entry(date, n, l, contra, texts, c.running, balance));
        });
  };
  auto st = conn->prepare(partner ? kLinesPartner : kLinesAll);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  if (partner) st.bind(4, *partner).bind(5, uncoded);
  reports_read_days<Line>(
      st, texts, lines, notes,
      [&](Line& l) {
        read_card_line(st, texts, l);
        if (partner) {
          const auto cui = st.optional_text_view(11);
          const auto customer = st.optional_text_view(12);
          l.shown = cui ? *cui == *partner : uncoded && customer && *customer == *uncoded;
        }
      },
      [&](std::string_view date) {
        for (const auto& n : notes) enter_note(date, n);
        return true;
      });
  std::vector<AccountLedger> out;
  out.reserve(cards.size());
  for (auto& [code, c] : cards) {
    card_figures(c.out, c.opening, c.debit, c.credit);
    out.push_back(std::move(c.out));
  }
  return out;
}

std::vector<AccountLedger> account_ledger(Pool& pool, std::string_view company_id,
                                          std::string_view from, std::string_view to,
                                          const std::optional<std::string>& partner) {
  std::unordered_map<std::string, std::vector<AccountLedgerEntry>> entries;
  auto optional_copy = [](const std::optional<std::string_view>& v) {
    return v ? std::optional<std::string>(*v) : std::nullopt;
  };
  auto cards = account_ledger_each(
      pool, company_id, from, to, partner,
      [&](std::string_view account, const AccountLedgerEntryView& e) {
        entries[std::string(account)].push_back(
            {std::string(e.date), std::string(e.document), std::string(e.explanation),
             std::string(e.contra), std::string(e.debit), std::string(e.credit),
             std::string(e.balance), std::string(e.balance_side),
             optional_copy(e.amount_fx_foreign), optional_copy(e.currency_code)});
      });
  for (auto& c : cards) c.entries = std::move(entries[c.account_code]);
  return cards;
}

JournalRegister journal_register_each(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::function<void(const JournalRegisterRowView&)>& row) {
  JournalRegister reg;
  Decimal debit_total, credit_total;
  auto conn = pool.acquire();
  auto st = conn->prepare(kGlReportsRegister);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  using Line = ReportsLine;
  DayTexts texts;
  std::vector<Line> lines;
  std::vector<ReportsDayNote> notes;
  std::int64_t n = 0;
  reports_read_days<Line>(
      st, texts, lines, notes,
      [&](Line& l) {
        l = reports_line(st, texts);
        debit_total += l.debit.value;
        credit_total += l.credit.value;
      },
      [&](std::string_view date) {
        for (const auto& note : notes)
          for (std::size_t i = note.first; i < note.end; ++i)
            row(register_row(++n, date, note, lines[i], texts));
        return true;
      });
  reg.balanced = less_than_ban(debit_total, credit_total);
  reg.total_debit = gl_reports_money(debit_total);
  reg.total_credit = gl_reports_money(credit_total);
  return reg;
}

JournalRegister journal_register(Pool& pool, std::string_view company_id, std::string_view from,
                                 std::string_view to) {
  std::vector<JournalRegisterRow> rows;
  JournalRegister reg =
      journal_register_each(pool, company_id, from, to, [&](const JournalRegisterRowView& r) {
        rows.push_back({r.nr_crt, std::string(r.date), std::string(r.document),
                        std::string(r.explanation), std::string(r.debit_account),
                        std::string(r.credit_account), std::string(r.debit),
                        std::string(r.credit)});
      });
  reg.rows = std::move(rows);
  return reg;
}

std::vector<AccountLedgerPage> account_ledger_page(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    const std::optional<std::string>& account, std::int64_t offset, std::int64_t limit,
    const std::function<void(std::string_view account, const AccountLedgerEntryView&)>& entry) {
  auto conn = pool.acquire();
  Transaction snapshot(*conn, Transaction::Mode::Deferred);
  const auto names = account_names(*conn, company_id);
  const auto opening = net_openings(*conn, company_id, from);
  // The cards: the accounts with an opening or with lines in the range, each with its days.
  std::map<std::string, std::vector<PageDay>, std::less<>> cards;
  for (const auto& [code, net] : opening)
    if (!account || code == *account) cards[code];
  {
    auto st = conn->prepare(account ? kPageAccountDays : kPageDays);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (account) st.bind(4, *account);
    // Rows come account after account.
    std::map<std::string, std::vector<PageDay>, std::less<>>::iterator days = cards.end();
    while (st.step()) {
      if (st.int64(2) <= 0) continue;
      const std::string_view code = st.optional_text_view(0).value_or("");
      if (days == cards.end() || days->first != code) {
        days = cards.find(code);
        if (days == cards.end())
          days = cards.emplace(std::string(code), std::vector<PageDay>()).first;
      }
      PageDay& d = days->second.emplace_back();
      d.date = st.text(1);
      add_day_row(st, d);
    }
  }
  std::vector<AccountLedgerPage> out;
  out.reserve(cards.size());
  std::optional<Statement> day_lines;
  DayTexts texts;
  std::vector<CardLine> lines;
  std::vector<ReportsDayNote> notes;
  for (auto& [code, days] : cards) {
    day_sums(*conn, company_id, days, code);
    AccountLedgerPage& page = out.emplace_back();
    page.card.account_code = code;
    page.card.account_name = gl_reports_name_of(names, code);
    const auto o = opening.find(code);
    const Decimal open = o == opening.end() ? Decimal() : o->second;
    Decimal debit, credit;
    for (const PageDay& d : days) {
      debit += d.debit;
      credit += d.credit;
      page.entry_count += d.lines;
    }
    card_figures(page.card, open, debit, credit);
    if (offset >= page.entry_count) continue;
    // The balance before the page's day from the days before it; that day's notes holding
    // the account are read whole (a note's other lines give the contra accounts), then the
    // next days' until the page is full.
    const auto [first, before] = day_at(days, offset);
    Decimal running = open;
    for (std::size_t k = 0; k < first; ++k) running += days[k].debit - days[k].credit;
    std::int64_t at = before, left = limit;
    for (std::size_t k = first; k < days.size() && left > 0; ++k) {
      if (day_lines)
        day_lines->reset();
      else
        day_lines.emplace(conn->prepare(kCardDayLines));
      day_lines->bind(1, company_id).bind(2, days[k].date).bind(3, code);
      texts.clear();
      lines.clear();
      notes.clear();
      Statement& st = *day_lines;
      reports_read_days<CardLine>(
          st, texts, lines, notes, [&](CardLine& l) { read_card_line(st, texts, l); },
          [&](std::string_view date) {
            for (const auto& n : notes)
              note_card_lines(
                  lines, texts, n,
                  [&](const CardLine& l, std::string_view line_account, std::string_view contra) {
                    if (line_account != code || left == 0) return;
                    running += l.debit.value - l.credit.value;
                    if (at++ < offset) return;
                    --left;
                    entry(code, card_entry(date, n, l, contra, texts, running,
                                           gl_reports_money(running.abs())));
                  });
            return true;
          });
    }
  }
  return out;
}

JournalRegisterPage journal_register_page(
    Pool& pool, std::string_view company_id, std::string_view from, std::string_view to,
    std::int64_t offset, std::int64_t limit, std::string_view search,
    const std::function<void(const JournalRegisterRowView&)>& row) {
  // A generation's search rows may still be on their way: the range's are written first.
  if (!search.empty()) write_pending_gl_note_search(pool, company_id, from, to);
  JournalRegisterPage page;
  auto conn = pool.acquire();
  Transaction snapshot(*conn, Transaction::Mode::Deferred);
  // The days of the range, all accounts' totals of a day together; with a search, each
  // day's lines of the accounts holding the term as typed.
  std::vector<PageDay> days;
  std::map<std::string, std::int64_t, std::less<>> account_hits;
  {
    std::map<std::string, PageDay, std::less<>> by_date;
    auto st = conn->prepare(kPageDays);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::string_view date = st.optional_text_view(1).value_or("");
      auto it = by_date.find(date);
      if (it == by_date.end()) {
        it = by_date.emplace(std::string(date), PageDay()).first;
        it->second.date = it->first;
      }
      add_day_row(st, it->second);
      if (!search.empty() &&
          st.optional_text_view(0).value_or("").find(search) != std::string_view::npos)
        account_hits[it->first] += st.int64(2);
    }
    days.reserve(by_date.size());
    for (auto& [date, d] : by_date)
      if (d.lines > 0) days.push_back(std::move(d));
  }
  day_sums(*conn, company_id, days, std::nullopt);
  Decimal debit_total, credit_total;
  for (const PageDay& d : days) {
    debit_total += d.debit;
    credit_total += d.credit;
    page.total_rows += d.lines;
  }
  page.totals.balanced = less_than_ban(debit_total, credit_total);
  page.totals.total_debit = gl_reports_money(debit_total);
  page.totals.total_credit = gl_reports_money(credit_total);

  DayTexts texts;
  std::vector<ReportsLine> lines;
  std::vector<ReportsDayNote> notes;
  std::int64_t left = limit;
  if (search.empty()) {
    page.matching_rows = page.total_rows;
    if (offset >= page.total_rows) return page;
    const auto [first, before] = day_at(days, offset);
    auto st = conn->prepare(kGlReportsRegister);
    st.bind(1, company_id).bind(2, days[first].date).bind(3, to);
    std::int64_t at = before;
    reports_read_days<ReportsLine>(
        st, texts, lines, notes, [&](ReportsLine& l) { l = reports_line(st, texts); },
        [&](std::string_view date) {
          for (const auto& note : notes)
            for (std::size_t i = note.first; i < note.end && left > 0; ++i, ++at)
              if (at >= offset) {
                row(register_row(at + 1, date, note, lines[i], texts));
                --left;
              }
          return left > 0;
        });
    return page;
  }
  const std::string lower = util::to_lower(search);
  // A term across the break between document and explanation would match the search row
  // where it matches neither, and one holding the packs' separator would match across
  // notes: such a term is looked for line by line.
  if (lower.find_first_of("\n\x01") != std::string::npos) {
    register_search_scan(*conn, company_id, from, to, offset, limit, search, lower, page, row);
    return page;
  }
  // Each day's matches: the lines of the accounts holding the term, and the other lines of
  // the notes whose document or explanation holds it.
  std::vector<std::int64_t> matches(days.size(), 0);
  for (std::size_t k = 0; k < days.size(); ++k) {
    const auto hits = account_hits.find(days[k].date);
    if (hits != account_hits.end()) matches[k] = hits->second;
  }
  // A note whose text holds the term: its lines, but those whose account holds it, which
  // are counted with their account's already.
  const auto note_matches = [&](std::size_t k, std::int64_t lines, std::string_view accounts) {
    matches[k] += account_hits.empty() ? lines : lines - lines_holding(accounts, search);
  };
  // The range's day of a search row's date, if it has lines.
  const auto day_of = [&](std::string_view date) -> std::optional<std::size_t> {
    const auto day =
        std::lower_bound(days.begin(), days.end(), date,
                         [](const PageDay& d, std::string_view on) { return d.date < on; });
    if (day == days.end() || day->date != date) return std::nullopt;
    return static_cast<std::size_t>(day - days.begin());
  };
  {
    auto st = conn->prepare(kSearchPacks);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const auto k = day_of(st.optional_text_view(0).value_or(""));
      if (!k) continue;
      const std::string_view texts = st.optional_text_view(1).value_or("");
      const std::string_view marks = st.optional_text_view(2).value_or("");
      // The notes before each hit are passed over a note at a time, in both texts.
      std::size_t t = 0, m = 0;
      for (auto hit = texts.find(lower); hit != std::string_view::npos;
           hit = texts.find(lower, t)) {
        std::size_t text_end = 0, mark_end = 0;
        for (;;) {
          text_end = std::min(texts.find('\x01', t), texts.size());
          mark_end = std::min(marks.find('\x01', m), marks.size());
          if (hit < text_end) break;
          t = text_end + 1;
          m = mark_end + 1;
        }
        const std::string_view mark =
            m < marks.size() ? marks.substr(m, mark_end - m) : std::string_view();
        const std::size_t space = std::min(mark.find(' '), mark.size());
        std::int64_t lines = 0;
        std::from_chars(mark.data(), mark.data() + space, lines);
        note_matches(*k, lines, mark.substr(std::min(space + 1, mark.size())));
        t = text_end + 1;
        m = mark_end + 1;
      }
    }
  }
  {
    auto st = conn->prepare(kSearchUnpacked);
    st.bind(1, company_id).bind(2, from).bind(3, to).bind(4, lower);
    while (st.step())
      if (const auto k = day_of(st.optional_text_view(0).value_or("")))
        note_matches(*k, st.int64(1), st.optional_text_view(2).value_or(""));
  }
  std::size_t first = 0;
  std::int64_t before = 0, numbered = 0;
  for (std::size_t k = 0; k < days.size(); ++k) page.matching_rows += matches[k];
  if (offset >= page.matching_rows) return page;
  while (before + matches[first] <= offset) {
    before += matches[first];
    numbered += days[first].lines;
    ++first;
  }
  // The page's days holding matches, each day's notes in the order shown: a note's matches
  // are counted from its search row, and only the notes holding the page's rows are read,
  // each line matched as the register shows it.
  struct SearchDayNote {
    std::string id, number, accounts{};
    std::optional<std::int64_t> lines{};
    std::optional<std::string> text{};
  };
  std::vector<SearchDayNote> day;
  auto day_notes = conn->prepare(kSearchDayNotes);
  auto day_rows = conn->prepare(kSearchDayRows);
  auto note_lines = conn->prepare(kGlReportsNote);
  std::int64_t at = before;
  for (std::size_t k = first; k < days.size() && left > 0; ++k) {
    if (matches[k] == 0) {
      numbered += days[k].lines;
      continue;
    }
    day.clear();
    day_notes.reset();
    day_notes.bind(1, company_id).bind(2, days[k].date);
    while (day_notes.step()) day.push_back({day_notes.text(0), day_notes.text(1)});
    day_rows.reset();
    day_rows.bind(1, company_id).bind(2, days[k].date);
    for (std::size_t i = 0; i < day.size() && day_rows.step();) {
      const std::string_view note = day_rows.optional_text_view(0).value_or("");
      while (i < day.size() && day[i].id < note) ++i;
      if (i == day.size() || day[i].id != note) continue;
      day[i].lines = day_rows.int64(1);
      day[i].accounts = day_rows.text(2);
      day[i].text = day_rows.optional_text(3);
      ++i;
    }
    std::sort(day.begin(), day.end(), [](const SearchDayNote& a, const SearchDayNote& b) {
      return a.number != b.number ? a.number < b.number : a.id < b.id;
    });
    std::int64_t nr = numbered;
    for (const SearchDayNote& n : day) {
      if (left == 0) break;
      // A note with its search row is passed over while its matches come before the page.
      if (n.lines && n.text) {
        std::int64_t found = *n.lines;
        if (n.text->find(lower) == std::string::npos) found = lines_holding(n.accounts, search);
        if (found == 0 || at + found <= offset) {
          at += found;
          nr += *n.lines;
          continue;
        }
      }
      note_lines.reset();
      note_lines.bind(1, n.id);
      texts.clear();
      lines.clear();
      notes.clear();
      reports_read_days<ReportsLine>(
          note_lines, texts, lines, notes,
          [&](ReportsLine& l) { l = reports_line(note_lines, texts); },
          [&](std::string_view date) {
            for (const auto& note : notes) {
              const bool note_matches = register_note_matches(note, texts, lower);
              for (std::size_t i = note.first; i < note.end; ++i) {
                ++nr;
                if (left == 0 || (!note_matches && texts.view(lines[i].account).find(search) ==
                                                       std::string_view::npos))
                  continue;
                if (at++ < offset) continue;
                row(register_row(nr, date, note, lines[i], texts));
                --left;
              }
            }
            return true;
          });
    }
    numbered += days[k].lines;
  }
  return page;
}

std::unordered_map<std::string, util::Decimal> net_openings_before(Connection& conn,
                                                                   std::string_view company_id,
                                                                   std::string_view before) {
  return net_openings(conn, company_id, before);
}

}  // namespace tovanel::db
