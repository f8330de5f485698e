#include "db/gl/reports.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <tuple>
#include <unordered_map>

#include "db/gl/amounts.hpp"
#include "db/gl/posting.hpp"
#include "error/app_error.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::db::gl {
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
// The same sums from the day totals the triggers keep (migration gl_day_totals), rows in
// account order; the last column is 0 where a sum is no longer an integer.
constexpr const char* kDayTotals =
    "SELECT account_code, transaction_date < ?2, odd_lines, debit_bani, credit_bani, "
    "typeof(debit_bani) = 'integer' AND typeof(credit_bani) = 'integer' FROM gl_day_totals "
    "WHERE company_id = ?1 AND transaction_date <= ?3 ORDER BY account_code";
constexpr const char* kOpeningAll =
    "SELECT e.account_code, gl_sum(e.debit) AS debit, gl_sum(e.credit) AS credit "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date < ?2 "
    "GROUP BY e.account_code ORDER BY e.account_code";
// The day totals before a date summed per account by the database, with whether each sum
// is exact: no odd line, no sum that left the integers (an integer sum that would overflow
// fails the statement).
constexpr const char* kOpeningDayTotals =
    "SELECT account_code, sum(odd_lines) = 0 AND typeof(sum(debit_bani)) = 'integer' AND "
    "typeof(sum(credit_bani)) = 'integer', sum(debit_bani), sum(credit_bani) FROM gl_day_totals "
    "WHERE company_id = ?1 AND transaction_date < ?2 GROUP BY account_code";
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
// whose notes are keyed by their row, the number of the invoice they belong to.
#define NOTE_DOCUMENT                                                                          \
  "COALESCE(CASE j.source_type "                                                               \
  "WHEN 'PAYMENT' THEN (SELECT i.full_number FROM payments p JOIN invoices i ON i.id = "       \
  "p.invoice_id WHERE p.id = j.source_id) "                                                    \
  "WHEN 'RECEIVED_PAYMENT' THEN (SELECT NULLIF(ri.number, '') FROM received_invoice_payments " \
  "p JOIN received_invoices ri ON ri.id = p.received_invoice_id WHERE p.id = j.source_id) "    \
  "WHEN 'ADVANCE_STORNO' THEN (SELECT i.full_number FROM advance_invoice_settlements s JOIN "  \
  "invoices i ON i.id = s.final_invoice_id WHERE s.id = j.source_id) "                         \
  "WHEN 'ADVANCE_RECV_STORNO' THEN (SELECT NULLIF(ri.number, '') FROM "                        \
  "advance_received_settlements s JOIN received_invoices ri ON ri.id = s.final_received_id "   \
  "WHERE s.id = j.source_id) END, j.transaction_id)"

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
    ", j.description, "
    "e.account_code, e.debit, e.credit, e.amount_fx_foreign, e.currency_code, j.transaction_id "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "ORDER BY " NOTE_INDEX_ORDER ", e.record_id";
// The same with each line's partner (its fiscal code, then its customer id) after them.
constexpr const char* kLinesPartner =
    "SELECT e.journal_pk, j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", j.description, "
    "e.account_code, e.debit, e.credit, e.amount_fx_foreign, e.currency_code, j.transaction_id, "
    "e.partner_cui, e.customer_id FROM gl_journal j "
    "JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "AND e.journal_pk IN (SELECT journal_pk FROM gl_entry WHERE partner_cui = ?4 OR "
    "(partner_cui IS NULL AND customer_id = ?5)) "
    "ORDER BY j.transaction_date, j.id, e.record_id";
// The register's lines in the same index order; the caller puts each day's notes by number
// and note, as the cards do.
constexpr const char* kGlReportsRegister =
    "SELECT j.transaction_date AS d, j.journal_id, " NOTE_DOCUMENT
    ", j.description, "
    "e.account_code, e.debit, e.credit, e.journal_pk, j.transaction_id FROM gl_journal j "
    "JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "ORDER BY " NOTE_INDEX_ORDER ", e.record_id";
#undef NOTE_DOCUMENT
#undef NOTE_INDEX_ORDER

std::string gl_reports_money(const Decimal& d) { return gl_money_text(d); }

// A stored amount with its text as the reports show it. Plain two-decimal text ("1234.50",
// "-0.05", no leading zero, up to 16 integer digits) already is that text; any other text is
// read as parse_gl_money reads it (a warning for one that is no number) and written again.
struct ReportsAmount {
  Decimal value;
  std::string text;
};

ReportsAmount reports_amount(std::string_view stored) {
  const std::size_t n = stored.size();
  const std::size_t sign = n > 0 && stored[0] == '-' ? 1 : 0;
  auto digit = [&](std::size_t i) { return stored[i] >= '0' && stored[i] <= '9'; };
  bool plain = n >= sign + 4 && n - sign - 3 <= 16 && stored[n - 3] == '.' && digit(n - 2) &&
               digit(n - 1) && (stored[sign] != '0' || n - sign == 4);
  std::int64_t units = 0;
  for (std::size_t i = sign; plain && i < n; ++i) {
    if (i == n - 3) continue;
    plain = digit(i);
    units = units * 10 + (stored[i] - '0');
  }
  if (plain && !(sign && units == 0))
    return {Decimal::from_scaled(sign ? -units : units, 2), std::string(stored)};
  const Decimal value = parse_gl_money(stored);
  return {value, gl_reports_money(value)};
}

std::string gl_reports_name_of(const std::unordered_map<std::string, std::string>& names,
                               const std::string& code) {
  auto it = names.find(code);
  return it == names.end() ? code : it->second;
}

std::string document_of(const std::string& journal, const std::string& number) {
  return util::trim(journal + " " + number);
}

// A note of the day being read: its run [first, end) among the day's lines, with the
// number and the key by which a day's notes are shown.
struct ReportsDayNote {
  std::string order, note;
  std::size_t first = 0, end = 0;
  std::size_t head = 0;  // where the note's own fields are kept, for a caller that keeps them
};

// Puts a day's notes in the order shown, by number and then note; false when they were.
bool reports_order_day(std::vector<ReportsDayNote>& notes) {
  auto shown_before = [](const ReportsDayNote& a, const ReportsDayNote& b) {
    return std::tie(a.order, a.note) < std::tie(b.order, b.note);
  };
  if (std::is_sorted(notes.begin(), notes.end(), shown_before)) return false;
  std::sort(notes.begin(), notes.end(), shown_before);
  return true;
}

bool less_than_ban(const Decimal& a, const Decimal& b) {
  return (a - b).abs() < Decimal::from_scaled(1, 2);
}

// Net openings (debit minus credit) per account before `from`, from the day totals when
// they are exact there, else by summing the lines' texts.
std::unordered_map<std::string, Decimal> net_openings(Connection& conn, std::string_view company_id,
                                                      std::string_view from) {
  std::unordered_map<std::string, Decimal> opening;
  try {
    auto st = conn.prepare(kOpeningDayTotals);
    st.bind(1, company_id).bind(2, from);
    bool exact = true;
    while (exact && st.step()) {
      exact = st.int64(1) != 0;
      opening[st.text(0)] =
          Decimal::from_scaled(st.int64(2), 2) - Decimal::from_scaled(st.int64(3), 2);
    }
    if (exact) return opening;
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Database) throw;
  }
  opening.clear();
  auto st = conn.prepare(kOpeningAll);
  st.bind(1, company_id).bind(2, from);
  while (st.step()) opening[st.text(0)] = round2(sum_column(st, 1) - sum_column(st, 2));
  return opening;
}

std::unordered_map<std::string, std::string> account_names(Pool& pool,
                                                           std::string_view company_id) {
  auto conn = pool.acquire();
  return gl::account_names(*conn, company_id);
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
    // The day totals in bani answer unless a day in range holds a line whose amount is not
    // plain two-decimal text, or a sum left the integers: then the texts are summed.
    bool exact = true;
    struct Bani {
      std::string code;
      std::int64_t sum[4] = {0, 0, 0, 0};
    };
    std::vector<Bani> bani;
    auto st = conn->prepare(kDayTotals);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (exact && st.step()) {
      if (st.int64(2) != 0 || st.int64(5) == 0) {
        exact = false;
        break;
      }
      if (bani.empty() || bani.back().code != st.text(0)) bani.push_back({st.text(0)});
      std::int64_t* into = bani.back().sum + (st.int64(1) != 0 ? 0 : 2);
      exact = !__builtin_add_overflow(into[0], st.int64(3), &into[0]) &&
              !__builtin_add_overflow(into[1], st.int64(4), &into[1]);
    }
    if (exact) {
      sums.reserve(bani.size());
      for (const auto& b : bani) {
        Sums s{b.code, {}};
        for (int i = 0; i < 4; ++i) s.sum[i] = Decimal::from_scaled(b.sum[i], 2);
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
    const std::function<void(const std::string& account, AccountLedgerEntry&)>& entry) {
  const auto names = account_names(pool, company_id);
  std::optional<std::string> uncoded;  // the partner id of an individual without a code
  if (partner) {
    auto conn = pool.acquire();
    auto st = conn->prepare(kUncodedCustomer);
    st.bind(1, company_id).bind(2, *partner);
    if (st.step()) uncoded = util::format_saft_partner_id(st.text(0), "");
  }
  std::unordered_map<std::string, Decimal> opening;
  if (partner) {
    auto conn = pool.acquire();
    auto st = conn->prepare(kOpeningPartner);
    st.bind(1, company_id).bind(2, from).bind(3, *partner).bind(4, uncoded);
    while (st.step()) opening[st.text(0)] = round2(sum_column(st, 1) - sum_column(st, 2));
  } else {
    auto conn = pool.acquire();
    opening = net_openings(*conn, company_id, from);
  }
  // What a note shows on every card its lines reach, and one line of it.
  struct Head {
    std::string date, document, description;
  };
  struct Line {
    std::string account;
    ReportsAmount debit, credit;
    std::optional<std::string> partner, fx, currency, customer;
  };
  struct Card {
    AccountLedger out;
    Decimal opening, running, debit, credit;
  };
  std::map<std::string, Card, std::less<>> cards;
  auto card_of = [&](const std::string& code) -> Card& {
    auto it = cards.find(code);
    if (it != cards.end()) return it->second;
    Card c;
    c.out.account_code = code;
    c.out.account_name = gl_reports_name_of(names, code);
    auto o = opening.find(code);
    c.opening = o == opening.end() ? Decimal() : o->second;
    c.running = c.opening;
    return cards.emplace(code, std::move(c)).first->second;
  };
  for (const auto& [code, net] : opening) card_of(code);
  // Each note is entered on its cards whole, each line's contra account read from the other
  // side of the note.
  auto enter_note = [&](Head& head, std::span<Line> note) {
    for (Line& l : note) {
      if (partner && !(l.partner ? *l.partner == *partner : uncoded && l.customer == uncoded))
        continue;
      const bool debit = l.debit.value > 0;
      const std::string* only = nullptr;
      bool several = false;
      for (std::size_t k = 0; k < note.size() && !several; ++k) {
        const Line& o = note[k];
        const bool other_side =
            debit ? (!(o.debit.value > 0) && o.credit.value > 0) : o.debit.value > 0;
        if (!other_side || o.account == l.account) continue;
        if (!only)
          only = &o.account;
        else if (*only != o.account)
          several = true;
      }
      std::string contra = several ? "%" : (only ? *only : std::string());
      Card& c = card_of(l.account);
      c.running += l.debit.value - l.credit.value;
      c.debit += l.debit.value;
      c.credit += l.credit.value;
      AccountLedgerEntry e{head.date,
                           head.document,
                           head.description,
                           std::move(contra),
                           std::move(l.debit.text),
                           std::move(l.credit.text),
                           gl_reports_money(c.running.abs()),
                           c.running.is_negative() ? "C" : "D",
                           std::nullopt,
                           std::nullopt};
      if (l.fx && !util::trim(*l.fx).empty()) e.amount_fx_foreign = std::move(l.fx);
      if (l.currency && !util::trim(*l.currency).empty()) e.currency_code = std::move(l.currency);
      entry(c.out.account_code, e);
    }
  };
  // One day's lines are held at a time, note by note; its notes go onto the cards by number,
  // then note id, as a sort of the whole range would have put them.
  std::vector<Line> day;
  std::vector<Head> heads;  // of the day's notes, in the order read
  std::vector<ReportsDayNote> notes;
  auto enter_day = [&] {
    reports_order_day(notes);
    for (const auto& n : notes)
      enter_note(heads[n.head], std::span<Line>(day.data() + n.first, n.end - n.first));
    day.clear();
    heads.clear();
    notes.clear();
  };
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(partner ? kLinesPartner : kLinesAll);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (partner) st.bind(4, *partner).bind(5, uncoded);
    while (st.step()) {
      const std::string_view pk = st.optional_text_view(0).value_or("");
      if (notes.empty() || notes.back().note != pk) {
        const std::string_view date = st.optional_text_view(1).value_or("");
        if (!heads.empty() && heads.front().date != date) enter_day();
        notes.push_back({st.text(10), std::string(pk), day.size(), day.size(), heads.size()});
        heads.push_back({std::string(date), document_of(st.text(2), st.text(3)), st.text(4)});
      }
      day.push_back({st.text(5), reports_amount(st.optional_text_view(6).value_or("")),
                     reports_amount(st.optional_text_view(7).value_or("")),
                     partner ? st.optional_text(11) : std::nullopt, st.optional_text(8),
                     st.optional_text(9), partner ? st.optional_text(12) : std::nullopt});
      notes.back().end = day.size();
    }
    enter_day();
  }
  std::vector<AccountLedger> out;
  out.reserve(cards.size());
  for (auto& [code, c] : cards) {
    c.out.opening_debit = gl_reports_money(c.opening > 0 ? c.opening : Decimal());
    c.out.opening_credit = gl_reports_money(c.opening.is_negative() ? -c.opening : Decimal());
    c.out.total_debit = gl_reports_money(c.debit);
    c.out.total_credit = gl_reports_money(c.credit);
    const Decimal closing = c.opening + c.debit - c.credit;
    c.out.closing_debit = gl_reports_money(closing > 0 ? closing : Decimal());
    c.out.closing_credit = gl_reports_money(closing.is_negative() ? -closing : Decimal());
    out.push_back(std::move(c.out));
  }
  return out;
}

std::vector<AccountLedger> account_ledger(Pool& pool, std::string_view company_id,
                                          std::string_view from, std::string_view to,
                                          const std::optional<std::string>& partner) {
  std::unordered_map<std::string, std::vector<AccountLedgerEntry>> entries;
  auto cards = account_ledger_each(pool, company_id, from, to, partner,
                                   [&](const std::string& account, AccountLedgerEntry& e) {
                                     entries[account].push_back(std::move(e));
                                   });
  for (auto& c : cards) c.entries = std::move(entries[c.account_code]);
  return cards;
}

JournalRegister journal_register_each(Pool& pool, std::string_view company_id,
                                      std::string_view from, std::string_view to,
                                      const std::function<void(JournalRegisterRow&)>& row) {
  JournalRegister reg;
  Decimal debit_total, credit_total;
  auto conn = pool.acquire();
  auto st = conn->prepare(kGlReportsRegister);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  // One day's rows at a time, note by note; at the day's end they go out in the order the
  // register shows its notes.
  std::vector<JournalRegisterRow> day;
  std::vector<ReportsDayNote> notes;
  std::int64_t n = 0;
  auto close_day = [&] {
    reports_order_day(notes);
    for (const auto& note : notes)
      for (std::size_t i = note.first; i < note.end; ++i) {
        day[i].nr_crt = ++n;
        row(day[i]);
      }
    day.clear();
    notes.clear();
  };
  while (st.step()) {
    const std::string_view pk = st.optional_text_view(7).value_or("");
    if (notes.empty() || notes.back().note != pk) {
      if (!notes.empty() && day.front().date != st.optional_text_view(0).value_or("")) close_day();
      notes.push_back({st.text(8), std::string(pk), day.size(), day.size()});
    }
    ReportsAmount debit = reports_amount(st.optional_text_view(5).value_or(""));
    ReportsAmount credit = reports_amount(st.optional_text_view(6).value_or(""));
    debit_total += debit.value;
    credit_total += credit.value;
    const std::string account = st.text(4);
    day.push_back({0, st.text(0), document_of(st.text(1), st.text(2)), st.text(3),
                   debit.value > 0 ? account : "", credit.value > 0 ? account : "",
                   std::move(debit.text), std::move(credit.text)});
    notes.back().end = day.size();
  }
  close_day();
  reg.balanced = less_than_ban(debit_total, credit_total);
  reg.total_debit = gl_reports_money(debit_total);
  reg.total_credit = gl_reports_money(credit_total);
  return reg;
}

JournalRegister journal_register(Pool& pool, std::string_view company_id, std::string_view from,
                                 std::string_view to) {
  std::vector<JournalRegisterRow> rows;
  JournalRegister reg = journal_register_each(
      pool, company_id, from, to, [&](JournalRegisterRow& r) { rows.push_back(std::move(r)); });
  reg.rows = std::move(rows);
  return reg;
}

}  // namespace tovanel::db::gl
