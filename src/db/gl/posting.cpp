#include "db/gl/posting.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kPostingTarget = "zelvoran_desktop_lib::db::gl";
constexpr std::string_view kPostingBadDate =
    "Data notei contabile este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kPostingLockedPost =
    "Perioada {} este blocată ({lock}) — nota contabilă nu poate fi postată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLockedDelete =
    "Perioada {} este blocată ({lock}) — nota contabilă nu poate fi ștearsă. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kPostingUnbalanced =
    "GL dezechilibrat pentru {}: Σdebit={} Σcredit={} diferenta={}";

// Notes and lines go in many rows to a statement (parameters numbered on from the first
// row's): each statement on these tables, with their triggers, opens and closes its own
// statement journal, which cost more than the rows it wrote.
constexpr const char* kPostingInsertJournal =
    "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
    "transaction_date, description, source_type, source_id, customer_id, supplier_id) VALUES ";
constexpr int kPostingJournalColumns = 11;
constexpr const char* kInsertEntryColumns =
    "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, partner_cui, "
    "customer_id, supplier_id, tax_type, tax_code, tax_percentage, tax_base, tax_amount, "
    "amount_fx_foreign, currency_code, exchange_rate) VALUES ";
constexpr int kEntryColumns = 17;
// Rows per statement, and the smaller statements a remainder is written with (each size a
// power of two, so a batch takes at most seven texts).
constexpr std::size_t kPostingRowsPerStatement = 64;
// Notes held before they are written.
constexpr std::size_t kPostingNotesPerBatch = 64;
// A batch of notes' lines into the day totals, grouped by account and day, after the lines
// are written: a trigger entered for every line cost as much as writing the line. The bani
// and the odd lines come from the table's computed columns, read from the index of a
// note's lines. Parameters left unbound are NULL and match no note; a note named twice in
// one statement counts once.
constexpr const char* kPostingCountLinesHead =
    "INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines, "
    "debit_bani, credit_bani) "
    "SELECT j.company_id, e.account_code, j.transaction_date, count(*), "
    "sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), gl_bani_sum(e.debit_bani), "
    "gl_bani_sum(e.credit_bani) "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id WHERE j.id IN (";
constexpr const char* kPostingCountLinesTail =
    ") GROUP BY j.company_id, e.account_code, j.transaction_date "
    "ON CONFLICT DO UPDATE SET lines = lines + excluded.lines, "
    "odd_lines = odd_lines + excluded.odd_lines, debit_bani = debit_bani + excluded.debit_bani, "
    "credit_bani = credit_bani + excluded.credit_bani";
// The same batch's partner lines into their partners' month totals.
constexpr const char* kPostingCountPartnersHead =
    "INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines, "
    "odd_lines, debit_bani, credit_bani) "
    "SELECT j.company_id, substr(j.transaction_date, 1, 7), COALESCE(e.customer_id, ''), "
    "COALESCE(e.supplier_id, ''), count(*), sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), "
    "gl_bani_sum(e.debit_bani), gl_bani_sum(e.credit_bani) "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id WHERE j.id IN (";
constexpr const char* kPostingCountPartnersTail =
    ") AND (COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '') "
    "GROUP BY 1, 2, 3, 4 "
    "ON CONFLICT DO UPDATE SET lines = lines + excluded.lines, "
    "odd_lines = odd_lines + excluded.odd_lines, debit_bani = debit_bani + excluded.debit_bani, "
    "credit_bani = credit_bani + excluded.credit_bani";
// A batch's notes as the register's search rows take them, once their lines are written,
// by day.
constexpr const char* kPostingSearchHead =
    "SELECT company_id, transaction_date, journal_pk, lines, accounts, text "
    "FROM gl_note_search_source WHERE journal_pk IN (";
constexpr const char* kPostingSearchTail = ") ORDER BY company_id, transaction_date";
// The texts alone of a batch's notes whose document comes from another row.
constexpr const char* kPostingSearchTextHead =
    "SELECT journal_pk, text FROM gl_note_search_source WHERE journal_pk IN (";
constexpr const char* kPostingSearchTextTail = ")";
constexpr const char* kPostingSearchInsert =
    "INSERT INTO gl_note_search (company_id, transaction_date, journal_pk, lines, accounts, "
    "text, pack) VALUES ";
constexpr int kPostingSearchColumns = 7;
// The months a batch wrote notes into without their search rows, and the notes of such a
// month still without one, after a note (date, id), in the order of the notes' index.
constexpr const char* kPostingSearchDefer =
    "INSERT INTO gl_note_search_pending (company_id, month) VALUES (?1, ?2) "
    "ON CONFLICT DO NOTHING";
constexpr const char* kPostingSearchPendingMonths =
    "SELECT month FROM gl_note_search_pending WHERE company_id = ?1 AND month >= substr(?2, 1, 7) "
    "AND month <= substr(?3, 1, 7) ORDER BY month";
constexpr const char* kPostingSearchMissing =
    "SELECT j.id, j.transaction_date FROM gl_journal j WHERE j.company_id = ?1 "
    "AND j.transaction_date >= ?2 AND j.transaction_date < ?2 || '~' "
    "AND (j.transaction_date, j.id) > (?3, ?4) "
    "AND NOT EXISTS (SELECT 1 FROM gl_note_search s WHERE s.journal_pk = j.id) "
    "ORDER BY j.transaction_date, j.id LIMIT ?5";
constexpr const char* kPostingSearchDone =
    "DELETE FROM gl_note_search_pending WHERE company_id = ?1 AND month = ?2";
constexpr std::int64_t kPostingSearchPendingBatch = 2048;
// A day's rows whose pack went with a note changed since: packed again with the day's new
// notes, a batch's worth at a time.
constexpr const char* kPostingSearchUnpacked =
    "SELECT journal_pk, lines, accounts, text FROM gl_note_search "
    "INDEXED BY idx_gl_note_search_unpacked WHERE company_id = ?1 AND transaction_date = ?2 "
    "AND pack IS NULL AND text IS NOT NULL LIMIT 64";
constexpr const char* kPostingSearchRepack =
    "UPDATE gl_note_search SET pack = ?2 WHERE journal_pk = ?1";
constexpr const char* kPostingSearchPack =
    "INSERT INTO gl_note_search_packs (company_id, transaction_date, texts, marks) "
    "VALUES (?1, ?2, ?3, ?4) RETURNING id";
// Lines summed in memory into the day totals and the partners' month totals, a row each.
constexpr const char* kPostingAddDays =
    "INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines, "
    "debit_bani, credit_bani) VALUES ";
constexpr int kPostingDayKeys = 3;
constexpr const char* kPostingAddPartners =
    "INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines, "
    "odd_lines, debit_bani, credit_bani) VALUES ";
constexpr int kPostingPartnerKeys = 4;
constexpr const char* kPostingAddTotalsTail =
    " ON CONFLICT DO UPDATE SET lines = lines + excluded.lines, "
    "odd_lines = odd_lines + excluded.odd_lines, debit_bani = debit_bani + excluded.debit_bani, "
    "credit_bani = credit_bani + excluded.credit_bani";
constexpr const char* kPostingDeleteBySource =
    "DELETE FROM gl_journal WHERE company_id = ?1 AND source_type = ?2 AND source_id = ?3";
// The stored notes of a batch's source ids (of one company and source type) with their
// lines, a note's lines together in line order; a row without a line for a note without
// lines. Parameters left unbound are NULL and match no note.
constexpr const char* kStoredNotesHead =
    "SELECT j.source_id, j.journal_id, j.journal_type, j.transaction_id, j.transaction_date, "
    "j.description, j.customer_id, j.supplier_id, e.record_id, e.account_code, e.debit, "
    "e.credit, e.partner_cui, e.customer_id, e.supplier_id, e.tax_type, e.tax_code, "
    "e.tax_percentage, e.tax_base, e.tax_amount, e.amount_fx_foreign, e.currency_code, "
    "e.exchange_rate FROM gl_journal j LEFT JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.source_type = ?2 AND j.source_id IN (";
constexpr const char* kStoredNotesTail = ") ORDER BY j.source_id, e.record_id";
constexpr int kStoredFirstLineColumn = 8;
constexpr const char* kDateBySource =
    "SELECT transaction_date FROM gl_journal WHERE company_id = ?1 AND source_type = ?2 "
    "AND source_id = ?3";

constexpr std::string_view kPartnerPrefixes[] = {"401", "403", "404", "408", "409",
                                                 "411", "413", "419", "461", "462"};
constexpr std::string_view kSupplierPrefixes[] = {"401", "403", "404", "408", "409", "462"};

bool has_prefix(std::string_view code, std::span<const std::string_view> prefixes) {
  if (code.size() < 3) return false;
  for (auto p : prefixes)
    if (code.substr(0, 3) == p) return true;
  return false;
}

std::optional<std::string> earlier_note_date(Connection& conn, std::string_view company_id,
                                             std::string_view source_type,
                                             std::string_view source_id) {
  auto st = conn.cached(kDateBySource);
  st.bind(1, company_id).bind(2, source_type).bind(3, source_id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

// Texts by the base-2 logarithm of their row count.
constexpr std::size_t kPostingStatementSizes = 7;
static_assert(std::size_t{1} << (kPostingStatementSizes - 1) == kPostingRowsPerStatement);

// The texts of every statement size for one table.
using PostingTexts = std::array<std::string, kPostingStatementSizes>;
PostingTexts posting_texts(const char* columns_sql, int columns) {
  PostingTexts out;
  for (std::size_t i = 0; i < kPostingStatementSizes; ++i)
    out[i] = insert_rows_sql(columns_sql, columns, std::size_t{1} << i);
  return out;
}

const std::string& posting_journal_sql(std::size_t size_log2) {
  static const PostingTexts texts = posting_texts(kPostingInsertJournal, kPostingJournalColumns);
  return texts[size_log2];
}

const std::string& posting_search_insert_sql(std::size_t size_log2) {
  static const PostingTexts texts = posting_texts(kPostingSearchInsert, kPostingSearchColumns);
  return texts[size_log2];
}

const std::string& posting_entry_sql(std::size_t size_log2) {
  static const PostingTexts texts = posting_texts(kInsertEntryColumns, kEntryColumns);
  return texts[size_log2];
}

PostingTexts posting_totals_texts(const char* columns_sql, int keys) {
  PostingTexts out = posting_texts(columns_sql, keys + 4);
  for (auto& text : out) text += kPostingAddTotalsTail;
  return out;
}

const std::string& posting_days_sql(std::size_t size_log2) {
  static const PostingTexts texts = posting_totals_texts(kPostingAddDays, kPostingDayKeys);
  return texts[size_log2];
}

const std::string& posting_partners_sql(std::size_t size_log2) {
  static const PostingTexts texts = posting_totals_texts(kPostingAddPartners, kPostingPartnerKeys);
  return texts[size_log2];
}

// The amount in bani of a written money text as the table's computed columns work it out
// (debit_bani, credit_bani): plain text with exactly two decimals, at most 19 characters,
// an optional minus and digits only before the point; any other text has none.
std::optional<std::int64_t> posting_bani(std::string_view t) {
  if (t == "0.00") return 0;
  const std::size_t n = t.size();
  const bool negative = !t.empty() && t[0] == '-';
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (n > 19 || n < (negative ? 5u : 4u) || t[n - 3] != '.' || !digit(t[n - 2]) ||
      !digit(t[n - 1]) || !digit(t[negative ? 1 : 0]))
    return std::nullopt;
  std::int64_t bani = 0;
  for (std::size_t i = negative ? 1 : 0; i < n; ++i)
    if (i != n - 3) {
      if (!digit(t[i])) return std::nullopt;
      bani = bani * 10 + (t[i] - '0');
    }
  return negative ? -bani : bani;
}

// Adds as gl_bani_sum does: in whole bani while the sum fits, past that as a real number.
void posting_add_bani(GlNoteBatch::BaniSum& sum, std::optional<std::int64_t> bani) {
  if (!bani) return;
  std::int64_t whole = 0;
  if (!sum.past_integer && !__builtin_add_overflow(sum.whole, *bani, &whole)) {
    sum.whole = whole;
    return;
  }
  if (!sum.past_integer) sum.real = static_cast<double>(sum.whole);
  sum.past_integer = true;
  sum.real += static_cast<double>(*bani);
}

void posting_add_line(GlNoteBatch::Totals& totals, std::optional<std::int64_t> debit,
                      std::optional<std::int64_t> credit) {
  ++totals.lines;
  if (!debit || !credit) ++totals.odd_lines;
  posting_add_bani(totals.debit, debit);
  posting_add_bani(totals.credit, credit);
}

// The row of `map` under the key `parts` joined, made on first use.
GlNoteBatch::Totals& posting_totals_row(std::unordered_map<std::string, GlNoteBatch::Totals>& map,
                                        std::string& key,
                                        std::initializer_list<std::string_view> parts) {
  key.clear();
  for (auto part : parts) key.append(part).push_back('\0');
  auto it = map.find(key);
  if (it == map.end()) {
    it = map.emplace(key, GlNoteBatch::Totals{}).first;
    for (auto part : parts) it->second.key.emplace_back(part);
  }
  return it->second;
}

// The first seven characters of a date, as substr(date, 1, 7) takes them.
std::string_view posting_month(std::string_view date) {
  std::size_t at = 0;
  for (int chars = 0; at < date.size(); ++at) {
    if ((static_cast<unsigned char>(date[at]) & 0xC0) != 0x80 && chars++ == 7) break;
  }
  return date.substr(0, at);
}

void posting_bind_sum(Statement& st, int index, const GlNoteBatch::BaniSum& sum) {
  if (sum.past_integer)
    st.bind(index, sum.real);
  else
    st.bind(index, sum.whole);
}

std::string posting_count_sql(const char* head, const char* tail) {
  std::string sql = head;
  for (std::size_t i = 1; i <= kPostingNotesPerBatch; ++i)
    sql += (i == 1 ? "?" : ", ?") + std::to_string(i);
  return sql + tail;
}

const std::string& posting_stored_notes_sql() {
  static const std::string text = [] {
    std::string sql = kStoredNotesHead;
    for (std::size_t i = 1; i <= kPostingNotesPerBatch; ++i)
      sql += (i == 1 ? "?" : ", ?") + std::to_string(i + 2);
    return sql + kStoredNotesTail;
  }();
  return text;
}

const std::string& posting_count_lines_sql() {
  static const std::string text = posting_count_sql(kPostingCountLinesHead, kPostingCountLinesTail);
  return text;
}

const std::string& posting_search_sql() {
  static const std::string text = posting_count_sql(kPostingSearchHead, kPostingSearchTail);
  return text;
}

const std::string& posting_search_text_sql() {
  static const std::string text = posting_count_sql(kPostingSearchTextHead, kPostingSearchTextTail);
  return text;
}

const std::string& posting_count_partners_sql() {
  static const std::string text =
      posting_count_sql(kPostingCountPartnersHead, kPostingCountPartnersTail);
  return text;
}

// Calls `write(first, size_log2)` for runs of rows covering [0, count): full statements
// first, then the remainder by its binary digits.
template <typename Write>
void posting_in_statements(std::size_t count, Write write) {
  std::size_t at = 0;
  for (; count - at >= kPostingRowsPerStatement; at += kPostingRowsPerStatement)
    write(at, kPostingStatementSizes - 1);
  for (std::size_t i = kPostingStatementSizes - 1; i-- > 0;) {
    const std::size_t size = std::size_t{1} << i;
    if (count - at >= size) {
      write(at, i);
      at += size;
    }
  }
}

// Bound in place, as the lines are; `row` must outlive the statement's run.
void posting_bind_journal(Statement& st, int first, const GlJournalRow& row) {
  st.bind_static(first + 0, row.id)
      .bind_static(first + 1, row.company_id)
      .bind_static(first + 2, row.journal_id)
      .bind_static(first + 3, row.journal_type)
      .bind_static(first + 4, row.transaction_id)
      .bind_static(first + 5, row.transaction_date)
      .bind_static(first + 6, row.description)
      .bind_static(first + 7, row.source_type)
      .bind_static(first + 8, row.source_id)
      .bind_static(first + 9, row.customer_id)
      .bind_static(first + 10, row.supplier_id);
}

GlNoteBatch::LineTexts posting_line_texts(const GlLine& line) {
  GlNoteBatch::LineTexts out{gl_money_text(line.debit), gl_money_text(line.credit), {}, {}};
  if (line.amount_fx_foreign) out.fx = gl_money_text(*line.amount_fx_foreign);
  if (line.exchange_rate) out.rate = line.exchange_rate->to_string();
  return out;
}

// Bound in place: a year's lines are millions of texts, each copied and freed again
// otherwise. `line`, `journal_pk` and `texts` must outlive the statement's run.
void bind_entry(Statement& st, int first, std::string_view journal_pk, const GlLine& line,
                const GlNoteBatch::LineTexts& texts) {
  st.bind_static(first + 0, line.id)
      .bind_static(first + 1, journal_pk)
      .bind(first + 2, line.record_id)
      .bind_static(first + 3, line.account_code)
      .bind_static(first + 4, texts.debit)
      .bind_static(first + 5, texts.credit)
      .bind_static(first + 6, line.partner_cui)
      .bind_static(first + 7, line.customer_id)
      .bind_static(first + 8, line.supplier_id)
      .bind_static(first + 9, line.tax_type)
      .bind_static(first + 10, line.tax_code)
      .bind_static(first + 11, line.tax_percentage)
      .bind_static(first + 12, line.tax_base)
      .bind_static(first + 13, line.tax_amount)
      .bind_static(first + 14, texts.fx)
      .bind_static(first + 15, line.currency_code)
      .bind_static(first + 16, texts.rate);
}

using StoredNote = GlStoredNote::Kind;
using PostingStoredState = GlStoredNote;

// Whether the stored header on the statement's row is the one `h` would write, its own id
// and creation time aside.
bool same_stored_header(const Statement& st, const GlJournalRow& h) {
  return st.optional_text_view(1) == h.journal_id && st.optional_text_view(2) == h.journal_type &&
         st.optional_text_view(3) == h.transaction_id &&
         st.optional_text_view(4) == h.transaction_date &&
         st.optional_text_view(5) == h.description && st.optional_text_view(6) == h.customer_id &&
         st.optional_text_view(7) == h.supplier_id;
}

// The same for a stored line, compared on the texts the line would be written with.
bool same_stored_line(const Statement& st, const GlLine& line) {
  constexpr int c = kStoredFirstLineColumn;
  if (st.int64(c) != line.record_id || st.optional_text_view(c + 1) != line.account_code ||
      st.optional_text_view(c + 2) != gl_money_text(line.debit) ||
      st.optional_text_view(c + 3) != gl_money_text(line.credit) ||
      st.optional_text_view(c + 4) != line.partner_cui ||
      st.optional_text_view(c + 5) != line.customer_id ||
      st.optional_text_view(c + 6) != line.supplier_id ||
      st.optional_text_view(c + 7) != line.tax_type ||
      st.optional_text_view(c + 8) != line.tax_code ||
      st.optional_text_view(c + 9) != line.tax_percentage ||
      st.optional_text_view(c + 10) != line.tax_base ||
      st.optional_text_view(c + 11) != line.tax_amount ||
      st.optional_text_view(c + 13) != line.currency_code)
    return false;
  const auto fx = st.optional_text_view(c + 12);
  if (fx.has_value() != line.amount_fx_foreign.has_value() ||
      (fx && *fx != gl_money_text(*line.amount_fx_foreign)))
    return false;
  const auto rate = st.optional_text_view(c + 14);
  return rate.has_value() == line.exchange_rate.has_value() &&
         (!rate || *rate == line.exchange_rate->to_string());
}

// Whether a note is stored under each source key and holds exactly what the note would
// write, its own ids and creation time aside. Regenerating a period rebuilds every note;
// taking an unchanged one down and writing it again (with its day totals) cost more than the
// first posting did, and reading the stored notes one statement per note cost more than
// building them: they are read for a batch of keys at a time, in key order.
template <typename NoteOf>
std::vector<PostingStoredState> compare_stored(Connection& conn, std::size_t count,
                                               NoteOf note_of) {
  std::vector<PostingStoredState> out(count);
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  const auto key = [&](std::size_t i) {
    const GlJournalRow& h = note_of(i).header;
    return std::tie(h.company_id, h.source_type, h.source_id);
  };
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return key(a) < key(b); });
  for (std::size_t first = 0; first < count;) {
    const GlJournalRow& head = note_of(order[first]).header;
    std::size_t end = first + 1;
    while (end < count && end - first < kPostingNotesPerBatch &&
           note_of(order[end]).header.company_id == head.company_id &&
           note_of(order[end]).header.source_type == head.source_type)
      ++end;
    auto st = conn.cached(posting_stored_notes_sql());
    st.bind_static(1, head.company_id).bind_static(2, head.source_type);
    for (std::size_t k = first; k < end; ++k)
      st.bind_static(static_cast<int>(k - first) + 3, note_of(order[k]).header.source_id);
    // Rows come in source id order, the order the keys are sorted in.
    std::size_t k = first;
    bool more = st.step();
    while (more) {
      const std::string_view id = st.optional_text_view(0).value_or("");
      while (k < end && note_of(order[k]).header.source_id < id) ++k;
      if (k == end || note_of(order[k]).header.source_id != id) {
        more = st.step();
        continue;
      }
      const GlBuiltNote& note = note_of(order[k]);
      PostingStoredState& state = out[order[k]];
      state.kind = StoredNote::Different;
      state.date = st.text(4);
      bool same = same_stored_header(st, note.header);
      std::size_t lines = 0;
      do {
        if (same && !st.is_null(kStoredFirstLineColumn)) {
          same = lines < note.lines.size() && same_stored_line(st, note.lines[lines]);
          ++lines;
        }
        more = st.step();
      } while (more && st.optional_text_view(0) == note.header.source_id);
      if (same && lines == note.lines.size()) state.kind = StoredNote::Same;
      ++k;
    }
    first = end;
  }
  return out;
}

std::vector<GlLine> posting_lines_of(const GlNote& note, const std::vector<GlNoteLine>& input) {
  std::vector<GlLine> lines;
  lines.reserve(input.size());
  std::int64_t n = 0;
  for (const auto& in : input) {
    GlLine line = make_gl_line(++n, in.account_code, in.debit, in.credit);
    if (note.partner_cui && is_partner_account(in.account_code)) {
      line.partner_cui = note.partner_cui;
      std::tie(line.customer_id, line.supplier_id) =
          set_entry_partner(in.account_code, note.partner_cui);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

GlJournalRow header_of(const GlNote& note) {
  return {util::uuid_v7(),
          note.company_id,
          note.journal_id,
          note.journal_type,
          note.number.value_or(note.source_id),
          note.transaction_date,
          note.source_type,
          note.source_id,
          note.description,
          std::nullopt,
          std::nullopt};
}

}  // namespace

std::vector<GlStoredNote> compare_stored_gl_notes(Connection& conn,
                                                  std::span<const GlBuiltNote> notes) {
  return compare_stored(conn, notes.size(),
                        [&](std::size_t i) -> const GlBuiltNote& { return notes[i]; });
}

// The earlier note of a key may not be removed from a locked month either.
void refuse_locked_source(Connection& conn, std::string_view company_id,
                          std::string_view source_type, std::string_view source_id,
                          std::string_view message_format) {
  auto date = earlier_note_date(conn, company_id, source_type, source_id);
  if (date)
    refuse_locked_booking(conn, company_id, *date, message_format, booking_of_source(source_type));
}

void require_gl_date(std::string_view date) {
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(kPostingBadDate));
}

void refuse_locked_month(Connection& conn, std::string_view company_id, std::string_view date,
                         std::string_view message_format) {
  refuse_locked_booking(conn, company_id, date, message_format, Booking::kAny);
}

void post_gl_note(Connection& conn, const GlNote& note, const std::vector<GlNoteLine>& input) {
  require_gl_date(note.transaction_date);
  refuse_locked_booking(conn, note.company_id, note.transaction_date, kPostingLockedPost,
                        booking_of_source(note.source_type));
  refuse_locked_source(conn, note.company_id, note.source_type, note.source_id, kPostingLockedPost);
  replace_gl_note(conn, {header_of(note), posting_lines_of(note, input)});
}

void post_gl_note(Pool& pool, const GlNote& note, const std::vector<GlNoteLine>& input) {
  require_gl_date(note.transaction_date);
  auto lines = posting_lines_of(note, input);
  compute_note_imbalance(lines, note.source_id);
  auto conn = pool.acquire();
  Transaction tx(*conn);
  refuse_locked_booking(*conn, note.company_id, note.transaction_date, kPostingLockedPost,
                        booking_of_source(note.source_type));
  refuse_locked_source(*conn, note.company_id, note.source_type, note.source_id,
                       kPostingLockedPost);
  replace_gl_note(*conn, {header_of(note), std::move(lines)});
  tx.commit();
}

bool delete_gl_note(Connection& conn, std::string_view company_id, std::string_view source_type,
                    std::string_view source_id) {
  refuse_locked_source(conn, company_id, source_type, source_id, kLockedDelete);
  return conn.cached(kPostingDeleteBySource)
             .bind(1, company_id)
             .bind(2, source_type)
             .bind(3, source_id)
             .exec() > 0;
}

std::size_t delete_gl_notes(Connection& conn, std::string_view company_id,
                            std::string_view source_type,
                            const std::vector<std::string>& source_ids) {
  std::size_t deleted = 0;
  for (const auto& id : source_ids)
    if (delete_gl_note(conn, company_id, source_type, id)) ++deleted;
  return deleted;
}

bool delete_gl_note(Pool& pool, std::string_view company_id, std::string_view source_type,
                    std::string_view source_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const bool deleted = delete_gl_note(*conn, company_id, source_type, source_id);
  tx.commit();
  return deleted;
}

bool replace_gl_note(Connection& conn, const GlBuiltNote& note) {
  GlNoteBatch batch(conn);
  batch.add(note);
  batch.flush();
  return batch.replaced() > 0;
}

void count_gl_day_totals(Connection& conn, std::span<const std::string_view> note_ids) {
  for (std::size_t at = 0; at < note_ids.size(); at += kPostingNotesPerBatch) {
    const std::size_t n = std::min(kPostingNotesPerBatch, note_ids.size() - at);
    for (const std::string* sql : {&posting_count_lines_sql(), &posting_count_partners_sql()}) {
      auto st = conn.cached(*sql);
      for (std::size_t i = 0; i < n; ++i) st.bind_static(static_cast<int>(i) + 1, note_ids[at + i]);
      st.exec();
    }
  }
}

namespace {

// A day's search rows packed together (see gl_note_search_packs): their texts, and their
// line counts and accounts in the same order.
struct SearchPack {
  std::string texts, marks;
  // Whether the row went in: a text or accounts holding the separator never do.
  bool add(std::string_view text, std::int64_t lines, std::string_view accounts) {
    if (text.find('\x01') != std::string_view::npos ||
        accounts.find('\x01') != std::string_view::npos)
      return false;
    if (!marks.empty()) {
      texts += '\x01';
      marks += '\x01';
    }
    texts += text;
    marks += std::to_string(lines);
    marks += ' ';
    marks += accounts;
    return true;
  }
};

struct SearchRow {
  std::string company, date, note, accounts;
  std::int64_t lines = 0;
  std::optional<std::string> text;
  std::optional<std::int64_t> pack{};
};

// Writes a batch's search rows, in order of company and day: each day's rows with the rows
// of the day left out of a pack since are packed together, and the rows go in.
void write_search_rows(Connection& conn, std::vector<SearchRow>& rows) {
  std::vector<std::string> unpacked;
  for (std::size_t first = 0, end = 0; first < rows.size(); first = end) {
    const SearchRow& day = rows[first];
    SearchPack pack;
    std::vector<bool> packed;
    for (end = first;
         end < rows.size() && rows[end].company == day.company && rows[end].date == day.date; ++end)
      packed.push_back(rows[end].text &&
                       pack.add(*rows[end].text, rows[end].lines, rows[end].accounts));
    unpacked.clear();
    {
      auto st = conn.cached(kPostingSearchUnpacked);
      st.bind(1, day.company).bind(2, day.date);
      while (st.step())
        if (pack.add(st.optional_text_view(3).value_or(""), st.int64(1),
                     st.optional_text_view(2).value_or("")))
          unpacked.push_back(st.text(0));
    }
    std::optional<std::int64_t> id;
    if (!pack.marks.empty()) {
      auto st = conn.cached(kPostingSearchPack);
      st.bind(1, day.company).bind(2, day.date).bind(3, pack.texts).bind(4, pack.marks);
      while (st.step()) id = st.int64(0);
    }
    for (const std::string& note : unpacked)
      conn.cached(kPostingSearchRepack).bind(1, note).bind(2, *id).exec();
    for (std::size_t i = first; i < end; ++i)
      if (packed[i - first]) rows[i].pack = id;
  }
  posting_in_statements(rows.size(), [&](std::size_t first, std::size_t size_log2) {
    auto st = conn.cached(posting_search_insert_sql(size_log2));
    for (std::size_t r = 0; r < (std::size_t{1} << size_log2); ++r) {
      const SearchRow& row = rows[first + r];
      const int at = static_cast<int>(r) * kPostingSearchColumns;
      st.bind_static(at + 1, row.company)
          .bind_static(at + 2, row.date)
          .bind_static(at + 3, row.note)
          .bind(at + 4, row.lines)
          .bind_static(at + 5, row.accounts)
          .bind_static(at + 6, row.text)
          .bind(at + 7, row.pack);
    }
    st.exec();
  });
}

// The sources whose note shows a document taken from another row, or made from the source's
// id (the CASE of gl_note_search_source): their texts are read from the view. Every other
// note shows its own number.
bool search_document_elsewhere(std::string_view source_type) {
  static constexpr std::string_view kElsewhere[] = {
      "NIR",       "AVIZ",    "AVIZ_RECLASS",     "STOCK",          "DEZMEMBRARE",
      "INVENTORY", "PAYMENT", "RECEIVED_PAYMENT", "ADVANCE_STORNO", "ADVANCE_RECV_STORNO"};
  for (const std::string_view type : kElsewhere)
    if (type == source_type) return true;
  return false;
}

// gl_search_text of a note showing its own number.
std::string own_search_text(const GlJournalRow& h) {
  std::string document = h.journal_id;
  document.append(" ").append(h.transaction_id);
  std::string text = util::to_lower(util::trim(document));
  text += '\n';
  text += util::to_lower(h.description ? std::string_view(*h.description) : std::string_view());
  return text;
}

}  // namespace

void write_gl_note_search(Connection& conn, std::span<const std::string_view> note_ids) {
  std::vector<SearchRow> rows;
  for (std::size_t at = 0; at < note_ids.size(); at += kPostingNotesPerBatch) {
    rows.clear();
    {
      auto st = conn.cached(posting_search_sql());
      const std::size_t n = std::min(kPostingNotesPerBatch, note_ids.size() - at);
      for (std::size_t i = 0; i < n; ++i) st.bind_static(static_cast<int>(i) + 1, note_ids[at + i]);
      while (st.step())
        rows.push_back(
            {st.text(0), st.text(1), st.text(2), st.text(4), st.int64(3), st.optional_text(5)});
    }
    write_search_rows(conn, rows);
  }
}

void write_pending_gl_note_search(Pool& pool, std::string_view company_id, std::string_view from,
                                  std::string_view to) {
  std::vector<std::string> months;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kPostingSearchPendingMonths);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) months.push_back(st.text(0));
  }
  std::vector<std::string> ids;
  std::vector<std::string_view> views;
  for (const std::string& month : months) {
    std::string after_date, after_id;
    for (bool done = false; !done;) {
      auto conn = pool.acquire();
      Transaction tx(*conn);
      ids.clear();
      {
        auto st = conn->cached(kPostingSearchMissing);
        st.bind(1, company_id)
            .bind(2, month)
            .bind(3, after_date)
            .bind(4, after_id)
            .bind(5, kPostingSearchPendingBatch);
        while (st.step()) {
          ids.push_back(st.text(0));
          after_date = st.text(1);
        }
      }
      if (!ids.empty()) after_id = ids.back();
      views.assign(ids.begin(), ids.end());
      write_gl_note_search(*conn, views);
      done = static_cast<std::int64_t>(ids.size()) < kPostingSearchPendingBatch;
      if (done) conn->cached(kPostingSearchDone).bind(1, company_id).bind(2, month).exec();
      tx.commit();
    }
  }
}

void write_all_pending_gl_note_search(Pool& pool) {
  std::vector<std::string> companies;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare("SELECT DISTINCT company_id FROM gl_note_search_pending");
    while (st.step()) companies.push_back(st.text(0));
  }
  for (const std::string& company : companies)
    write_pending_gl_note_search(pool, company, "", "9999-12-31");
}

GlNoteBatch::GlNoteBatch(Connection& conn) : conn_(conn) {}

void GlNoteBatch::add(GlBuiltNote note, std::string_view locked_message) {
  queue(std::move(note), locked_message, std::nullopt);
}

void GlNoteBatch::add(GlBuiltNote note, std::string_view locked_message, GlStoredNote stored) {
  queue(std::move(note), locked_message, std::move(stored));
}

void GlNoteBatch::queue(GlBuiltNote note, std::string_view locked_message,
                        std::optional<GlStoredNote> stored) {
  const GlJournalRow& h = note.header;
  std::string key = h.company_id + '\n' + h.source_type + '\n' + h.source_id;
  // A key already waiting goes in first: the note compared with is the one this replaces.
  if (keys_.contains(key)) {
    settle_pending();
    write_queued();
  }
  compute_note_imbalance(note.lines, h.source_id);
  keys_.insert(std::move(key));
  pending_.push_back({std::move(note), locked_message, std::move(stored)});
  if (pending_.size() >= kPostingNotesPerBatch) {
    settle_pending();
    write_queued();
  }
}

void GlNoteBatch::settle_pending() {
  if (pending_.empty()) return;
  // Swapped rather than moved out, so both vectors keep their room from batch to batch.
  std::vector<Pending>& pending = settling_;
  pending.clear();
  pending.swap(pending_);
  // Only the notes not compared beside the batch are looked up here.
  std::vector<std::size_t> unknown;
  unknown.reserve(pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (!pending[i].stored) unknown.push_back(i);
  if (!unknown.empty()) {
    const auto found = compare_stored(
        conn_,
        unknown.size(), [&](std::size_t i) -> const auto& { return pending[unknown[i]].note; });
    for (std::size_t i = 0; i < unknown.size(); ++i) pending[unknown[i]].stored = found[i];
  }
  // The notes of a batch mostly share a month: one that passed is not looked up again.
  std::string open_month;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    GlBuiltNote& note = pending[i].note;
    const GlJournalRow& h = note.header;
    const GlStoredNote& stored = *pending[i].stored;
    if (stored.kind == StoredNote::None) {
      // A first posting has nothing to take down: no delete statement (and its trigger).
    } else {
      if (!pending[i].locked_message.empty()) {
        // A month open to one kind of note may be locked to another.
        const Booking booking = booking_of_source(h.source_type);
        const std::string month = h.company_id + '\n' + stored.date.substr(0, 7) + '\n' +
                                  static_cast<char>('0' + static_cast<unsigned>(booking));
        if (month != open_month) {
          refuse_locked_booking(conn_, h.company_id, stored.date, pending[i].locked_message,
                                booking);
          open_month = month;
        }
      }
      ++replaced_;
      if (stored.kind == StoredNote::Same) continue;
      // The delete's triggers take the note's lines off the totals, which must hold them.
      write_totals();
      conn_.cached(kPostingDeleteBySource)
          .bind(1, h.company_id)
          .bind(2, h.source_type)
          .bind(3, h.source_id)
          .exec();
    }
    if (note.header.id.empty()) note.header.id = util::uuid_v7();
    for (GlLine& line : note.lines)
      if (line.id.empty()) line.id = util::uuid_v7();
    lines_ += note.lines.size();
    notes_.push_back(std::move(note));
  }
  pending.clear();
  if (notes_.empty()) keys_.clear();
}

void GlNoteBatch::flush() {
  settle_pending();
  write_queued();
  write_totals();
  for (const auto& [company, month] : deferred_months_)
    conn_.cached(kPostingSearchDefer).bind(1, company).bind(2, month).exec();
  deferred_months_.clear();
}

// Notes first, then their lines; the lines are summed for the totals as they are bound,
// instead of read back from the index of a note's lines and grouped there.
void GlNoteBatch::write_queued() {
  if (notes_.empty()) return;
  posting_in_statements(notes_.size(), [&](std::size_t first, std::size_t size_log2) {
    auto st = conn_.cached(posting_journal_sql(size_log2));
    for (std::size_t r = 0; r < (std::size_t{1} << size_log2); ++r)
      posting_bind_journal(st, static_cast<int>(r) * kPostingJournalColumns + 1,
                           notes_[first + r].header);
    st.exec();
  });
  rows_.clear();
  rows_.reserve(lines_);
  texts_.clear();
  texts_.reserve(lines_);
  note_of_row_.clear();
  note_of_row_.reserve(lines_);
  for (std::size_t n = 0; n < notes_.size(); ++n)
    for (const auto& line : notes_[n].lines) {
      rows_.push_back({&notes_[n].header.id, &line});
      texts_.push_back(posting_line_texts(line));
      note_of_row_.push_back(n);
    }
  posting_in_statements(rows_.size(), [&](std::size_t first, std::size_t size_log2) {
    auto st = conn_.cached(posting_entry_sql(size_log2));
    for (std::size_t r = 0; r < (std::size_t{1} << size_log2); ++r)
      bind_entry(st, static_cast<int>(r) * kEntryColumns + 1, *rows_[first + r].first,
                 *rows_[first + r].second, texts_[first + r]);
    st.exec();
  });
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const GlLine& line = *rows_[i].second;
    const auto debit = posting_bani(texts_[i].debit);
    const auto credit = posting_bani(texts_[i].credit);
    const GlJournalRow& note = notes_[note_of_row_[i]].header;
    posting_add_line(posting_totals_row(
                         days_, key_, {note.company_id, line.account_code, note.transaction_date}),
                     debit, credit);
    const std::string_view customer = line.customer_id ? *line.customer_id : std::string_view{};
    const std::string_view supplier = line.supplier_id ? *line.supplier_id : std::string_view{};
    if (customer.empty() && supplier.empty()) continue;
    posting_add_line(posting_totals_row(partners_, key_,
                                        {note.company_id, posting_month(note.transaction_date),
                                         customer, supplier}),
                     debit, credit);
  }
  write_search();
  notes_.clear();
  keys_.clear();
  lines_ = 0;
}

// The queued notes' search rows, worked out from the notes as written: their lines and
// accounts in the lines' key order, as the view reads them, and the text of a note showing
// its own number; only the texts of the others are read from the view.
void GlNoteBatch::write_search() {
  if (defer_search_) {
    for (const auto& note : notes_)
      deferred_months_.emplace(note.header.company_id, note.header.transaction_date.substr(0, 7));
    return;
  }
  std::vector<SearchRow> rows;
  rows.reserve(notes_.size());
  std::vector<const GlLine*> lines;
  note_ids_.clear();
  for (const auto& note : notes_) {
    const GlJournalRow& h = note.header;
    lines.clear();
    for (const auto& line : note.lines) lines.push_back(&line);
    std::sort(lines.begin(), lines.end(), [](const GlLine* a, const GlLine* b) {
      return std::tie(a->record_id, a->id) < std::tie(b->record_id, b->id);
    });
    std::string accounts;
    for (const GlLine* line : lines) {
      if (line != lines.front()) accounts += '\n';
      accounts += line->account_code;
    }
    SearchRow& row = rows.emplace_back();
    row.company = h.company_id;
    row.date = h.transaction_date;
    row.note = h.id;
    row.accounts = std::move(accounts);
    row.lines = static_cast<std::int64_t>(note.lines.size());
    if (search_document_elsewhere(h.source_type))
      note_ids_.push_back(h.id);
    else
      row.text = own_search_text(h);
  }
  if (!note_ids_.empty()) {
    // The batch holds at most as many notes as the statement takes.
    std::unordered_map<std::string, std::optional<std::string>> texts;
    {
      auto st = conn_.cached(posting_search_text_sql());
      for (std::size_t i = 0; i < note_ids_.size(); ++i)
        st.bind_static(static_cast<int>(i) + 1, note_ids_[i]);
      while (st.step()) texts.emplace(st.text(0), st.optional_text(1));
    }
    std::erase_if(rows, [&](SearchRow& row) {
      if (row.text) return false;
      const auto it = texts.find(row.note);
      if (it == texts.end()) return true;  // no such note: nothing to search
      row.text = std::move(it->second);
      return false;
    });
  }
  std::stable_sort(rows.begin(), rows.end(), [](const SearchRow& a, const SearchRow& b) {
    return std::tie(a.company, a.date) < std::tie(b.company, b.date);
  });
  write_search_rows(conn_, rows);
}

void GlNoteBatch::write_totals() {
  const auto write = [&](std::unordered_map<std::string, Totals>& map, int keys,
                         const std::string& (*sql)(std::size_t)) {
    if (map.empty()) return;
    // In key order, so the rows go into the tables' trees in theirs.
    std::vector<std::pair<const std::string*, const Totals*>> sorted;
    sorted.reserve(map.size());
    for (const auto& [key, totals] : map) sorted.emplace_back(&key, &totals);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<const Totals*> rows;
    rows.reserve(sorted.size());
    for (const auto& entry : sorted) rows.push_back(entry.second);
    const int columns = keys + 4;
    posting_in_statements(rows.size(), [&](std::size_t first, std::size_t size_log2) {
      auto st = conn_.cached(sql(size_log2));
      for (std::size_t r = 0; r < (std::size_t{1} << size_log2); ++r) {
        const Totals& t = *rows[first + r];
        const int at = static_cast<int>(r) * columns + 1;
        for (int k = 0; k < keys; ++k) st.bind_static(at + k, t.key[static_cast<std::size_t>(k)]);
        st.bind(at + keys, t.lines).bind(at + keys + 1, t.odd_lines);
        posting_bind_sum(st, at + keys + 2, t.debit);
        posting_bind_sum(st, at + keys + 3, t.credit);
      }
      st.exec();
    });
    map.clear();
  };
  write(days_, kPostingDayKeys, posting_days_sql);
  write(partners_, kPostingPartnerKeys, posting_partners_sql);
}

GlLine make_gl_line(std::int64_t record_id, std::string account_code, Decimal debit,
                    Decimal credit) {
  GlLine line;
  line.id = util::uuid_v7();
  line.record_id = record_id;
  line.account_code = std::move(account_code);
  line.debit = debit;
  line.credit = credit;
  return line;
}

void compute_note_imbalance(const std::vector<GlLine>& lines, std::string_view label) {
  // Compared on the amounts as they are written, so what is stored balances to the ban.
  Decimal debit, credit;
  for (const auto& line : lines) {
    debit += line.debit.rescale(2, util::RoundingMode::TowardZero);
    credit += line.credit.rescale(2, util::RoundingMode::TowardZero);
  }
  if (debit == credit) return;
  throw AppError::other(
      fmt::format(fmt::runtime(kPostingUnbalanced), label, debit, credit, (debit - credit).abs()));
}

bool is_partner_account(std::string_view code) { return has_prefix(code, kPartnerPrefixes); }
bool is_supplier_account(std::string_view code) { return has_prefix(code, kSupplierPrefixes); }

std::pair<std::optional<std::string>, std::optional<std::string>> set_entry_partner(
    std::string_view account_code, const std::optional<std::string>& partner_cui) {
  if (!partner_cui || util::trim(*partner_cui).empty()) return {};
  std::string id = util::format_saft_partner_id("", *partner_cui);
  if (is_supplier_account(account_code)) return {std::nullopt, std::move(id)};
  return {std::move(id), std::nullopt};
}

Decimal parse_gl_money(std::string_view text) {
  const std::string t = util::trim(text);
  if (t.empty()) return {};
  if (auto d = Decimal::parse_with_exponent(t)) return *d;
  log::warn(kPostingTarget, "GL: valoare monetară invalidă — se folosește 0",
            {{"value", fmt::format("\"{}\"", t)}});
  return {};
}

std::string gl_money_text(const Decimal& value) {
  const Decimal cut = value.rescale(2, util::RoundingMode::TowardZero);
  if (cut.is_zero()) return "0.00";
  return cut.to_string_fixed(2, util::RoundingMode::TowardZero);
}

}  // namespace tovanel::db
