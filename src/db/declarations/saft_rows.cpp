#include "db/declarations/saft_rows.hpp"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

// ?3 is always the day after the period, so a stored date with a time on the last day
// is still inside.
// Every line's note, journal and tax code, a note's lines together.
constexpr const char* kLedgerSurvey =
    "SELECT j.id, j.journal_id, e.tax_code, e.tax_percentage "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date < ?3 "
    "ORDER BY j.transaction_date, j.id";
// One journal's notes (?4) in their order: the notes come by date from the index of a
// company's notes, so only one day's notes at a time are sorted, and their lines are read
// from the table's key apart, a note's together and in order. Sorted with the notes, the
// lines made the sort many times larger.
#define TOVANEL_SAFT_JOURNAL_NOTES                                                         \
  "SELECT j.id, j.journal_id, j.journal_type, j.transaction_id, j.transaction_date, "      \
  "COALESCE(j.description, ''), COALESCE(j.customer_id, ''), COALESCE(j.supplier_id, '') " \
  "FROM gl_journal j "                                                                     \
  "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date < ?3 "      \
  "AND j.journal_id = ?4 "
constexpr const char* kJournalNotes =
    TOVANEL_SAFT_JOURNAL_NOTES "ORDER BY j.transaction_date, j.transaction_id, j.id";
// The same as the index gives them: a day's notes are put in order here, where the database
// sorted them in a temporary tree.
constexpr const char* kJournalNotesUnsorted = TOVANEL_SAFT_JOURNAL_NOTES;
#undef TOVANEL_SAFT_JOURNAL_NOTES
// Held in memory while they are put in order; past them the database orders the notes.
constexpr std::size_t kHeldJournalNotes = 8192;
constexpr const char* kNoteEntries =
    "SELECT e.record_id, e.account_code, COALESCE(e.debit, '0'), COALESCE(e.credit, '0'), "
    "COALESCE(e.customer_id, ''), COALESCE(e.supplier_id, ''), e.tax_type, e.tax_code, "
    "e.tax_percentage, e.tax_base, e.tax_amount, e.currency_code, e.amount_fx_foreign, "
    "e.exchange_rate FROM gl_entry e WHERE e.journal_pk = ?1 ORDER BY e.record_id, e.id";
constexpr const char* kLedgerTotals =
    "SELECT gl_sum(e.debit), gl_sum(e.credit) "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date < ?3";
// The same sums from the day totals; the last column is 0 where one holds a line whose
// amount is not plain bani or left the integers.
constexpr const char* kLedgerDayTotals =
    "SELECT gl_bani_sum(debit_bani), gl_bani_sum(credit_bani), "
    "COALESCE(sum(odd_lines), 0) = 0 AND typeof(gl_bani_sum(debit_bani)) = 'integer' "
    "AND typeof(gl_bani_sum(credit_bani)) = 'integer' FROM gl_day_totals "
    "WHERE company_id = ?1 AND transaction_date >= ?2 AND transaction_date < ?3";
constexpr const char* kLedgerLines =
    "SELECT COALESCE(sum(lines), 0) FROM gl_day_totals "
    "WHERE company_id = ?1 AND transaction_date >= ?2 AND transaction_date < ?3";
constexpr const char* kLedgerAmounts =
    "SELECT j.transaction_id, j.journal_id, COALESCE(e.debit, '0'), COALESCE(e.credit, '0') "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date < ?2 "
    "ORDER BY j.transaction_date, j.transaction_id, e.record_id";
// Grouped by the pair, so one pass serves the customers and the suppliers.
constexpr const char* kPartnerBalances =
    "SELECT COALESCE(e.customer_id, ''), COALESCE(e.supplier_id, ''), "
    "gl_sum(CASE WHEN j.transaction_date < ?2 THEN e.debit END), "
    "gl_sum(CASE WHEN j.transaction_date < ?2 THEN e.credit END), "
    "gl_sum(e.debit), gl_sum(e.credit) "
    "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.transaction_date < ?3 "
    "AND (COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '') "
    "GROUP BY e.customer_id, e.supplier_id";
// The partners' month totals before ?3 (YYYY-MM), each telling whether it is before ?2. They
// are summed by partner as they come: the database's grouping sorted them all first.
constexpr const char* kPartnerMonthTotals =
    "SELECT customer_id, supplier_id, month < ?2, debit_bani, credit_bani, odd_lines "
    "FROM gl_partner_month_totals WHERE company_id = ?1 AND month < ?3";
// A note dated in the month of a bound but before its first day (a date that is no
// calendar day, such as the month alone) counts by its month on one side of the bound
// and by its date on the other.
constexpr const char* kDatesBeforeMonthStart =
    "SELECT EXISTS (SELECT 1 FROM gl_journal WHERE company_id = ?1 "
    "AND transaction_date >= substr(?2, 1, 7) AND transaction_date < ?2)";
constexpr const char* kAccounts =
    "SELECT account_code, account_name, account_class FROM chart_of_accounts "
    "WHERE company_id = ?1 AND active = 1 ORDER BY account_code";
constexpr const char* kContacts =
    "SELECT id, contact_type, cui, legal_name, address, city, county, COALESCE(country, 'RO'), "
    "iban FROM contacts WHERE company_id = ?1 ORDER BY legal_name, id";
constexpr const char* kIssuers =
    "SELECT issuer_cui, issuer_name, MIN(id) FROM received_invoices "
    "WHERE company_id = ?1 AND issuer_cui != '' GROUP BY issuer_cui, issuer_name "
    "ORDER BY issuer_name, issuer_cui";
constexpr const char* kPurchaseTaxPairs =
    "SELECT DISTINCT COALESCE(v.vat_category, 'S'), COALESCE(v.vat_rate, '0') "
    "FROM received_invoice_vat_lines v JOIN received_invoices r "
    "ON v.received_invoice_id = r.id "
    "WHERE r.company_id = ?1 AND r.issue_date >= ?2 AND r.issue_date < ?3 ORDER BY 1, 2";
constexpr const char* kPurchasesWithoutLines =
    "SELECT DISTINCT COALESCE(r.net_amount, r.total_amount), COALESCE(r.vat_amount, '0'), "
    "COALESCE(r.currency, 'RON'), r.exchange_rate FROM received_invoices r "
    "WHERE r.company_id = ?1 AND r.issue_date >= ?2 AND r.issue_date < ?3 "
    "AND NOT EXISTS (SELECT 1 FROM received_invoice_vat_lines v "
    "WHERE v.received_invoice_id = r.id)";
constexpr const char* kUnits =
    "SELECT DISTINCT unit FROM products WHERE company_id = ?1 AND unit != '' ORDER BY unit";
constexpr const char* kProducts =
    "SELECT id, name, unit, code FROM products WHERE company_id = ?1 ORDER BY name, id";
// The invoice columns (0-14) are the same in every query; columns 3-7 are the partner's. The
// number is written out here from the series (1) and the number (14): the database's own
// formatting of it cost a fifth of reading the invoice.
#define TOVANEL_SAFT_SALES_INVOICE_COLUMNS(partner)                                    \
  "SELECT i.id, i.series, i.issue_date, " partner                                      \
  ", COALESCE(i.subtotal_amount, i.total_amount), "                                    \
  "COALESCE(i.vat_amount, '0'), i.total_amount, "                                      \
  "COALESCE(i.currency, 'RON'), i.exchange_rate, i.storno_of_invoice_id IS NOT NULL, " \
  "i.number "
#define TOVANEL_SAFT_SALES_WHERE                                          \
  "WHERE i.company_id = ?1 AND i.issue_date >= ?2 AND i.issue_date < ?3 " \
  "AND i.status IN ('VALIDATED', 'STORNED') "
// The invoices with their partners in their order, a day's sorted at a time, and each one's
// lines apart, from the index of an invoice's lines: sorted with the invoices, the lines made
// the sort several times larger.
constexpr const char* kSaftRowsSales = TOVANEL_SAFT_SALES_INVOICE_COLUMNS(
    "COALESCE(c.id, ''), COALESCE(c.cui, ''), COALESCE(c.city, ''), COALESCE(c.country, 'RO'), "
    "COALESCE(c.legal_name, '')") "FROM invoices i LEFT JOIN contacts c ON i.contact_id = c.id "
    TOVANEL_SAFT_SALES_WHERE "ORDER BY i.issue_date, i.id";
// The same with the partner's id alone, for a caller holding the partners.
constexpr const char* kSaftRowsSalesPartnerIds = TOVANEL_SAFT_SALES_INVOICE_COLUMNS(
    "i.contact_id, '', '', 'RO', ''") "FROM invoices i " TOVANEL_SAFT_SALES_WHERE
                                      "ORDER BY i.issue_date, i.id";
constexpr const char* kPartnerBook =
    "SELECT id, COALESCE(cui, ''), COALESCE(city, ''), COALESCE(country, 'RO'), "
    "COALESCE(legal_name, '') FROM contacts";
#define TOVANEL_SAFT_SALES_LINE_COLUMNS                                              \
  "SELECT l.position, l.name, l.description, l.quantity, l.unit_price, l.vat_rate, " \
  "COALESCE(l.vat_category, 'S'), l.subtotal_amount, l.vat_amount, l.total_amount, " \
  "COALESCE(l.revenue_kind, 'goods'), l.id FROM invoice_line_items l WHERE l.invoice_id = ?1 "
constexpr const char* kSaftRowsSalesLines =
    TOVANEL_SAFT_SALES_LINE_COLUMNS "ORDER BY l.position, l.id";
// The same lines as the index gives them: an invoice's few lines are put in order here,
// where the database sorted each invoice's lines in a temporary tree of its own. Whether
// they can be is told by the kinds of their values, read as they come.
constexpr const char* kSaftRowsSalesLinesUnsorted = TOVANEL_SAFT_SALES_LINE_COLUMNS;
#undef TOVANEL_SAFT_SALES_LINE_COLUMNS
// The line's invoice tells a line from none: with it the index of the lines' VAT holds every
// column read, and no line is looked up.
constexpr const char* kSalesTaxPairs =
    "SELECT l.invoice_id IS NOT NULL, COALESCE(l.vat_category, 'S'), l.vat_rate "
    "FROM invoices i LEFT JOIN invoice_line_items l ON l.invoice_id = "
    "i.id " TOVANEL_SAFT_SALES_WHERE;
// Without the partner, which the header's count does not state: its columns read empty.
#define TOVANEL_SAFT_SALES_INVOICES                          \
  TOVANEL_SAFT_SALES_INVOICE_COLUMNS("'', '', '', 'RO', ''") \
  "FROM invoices i " TOVANEL_SAFT_SALES_WHERE
constexpr const char* kSalesInvoices = TOVANEL_SAFT_SALES_INVOICES "ORDER BY i.issue_date, i.id";
// The same as the index gives them: a count needs no order.
constexpr const char* kSalesInvoicesUnordered = TOVANEL_SAFT_SALES_INVOICES;
#undef TOVANEL_SAFT_SALES_INVOICES
#undef TOVANEL_SAFT_SALES_WHERE
#undef TOVANEL_SAFT_SALES_INVOICE_COLUMNS
constexpr const char* kSaftRowsPurchases =
    "SELECT r.id, COALESCE(r.issuer_cui, ''), r.series, r.number, "
    "COALESCE(r.net_amount, r.total_amount), COALESCE(r.vat_amount, '0'), r.total_amount, "
    "COALESCE(r.currency, 'RON'), r.exchange_rate, r.issue_date, "
    "v.id IS NOT NULL, COALESCE(v.vat_category, 'S'), COALESCE(v.vat_rate, '0'), "
    "v.base_amount, v.vat_amount, COALESCE((SELECT TRIM(c.country) FROM contacts c WHERE "
    "c.cui = r.issuer_cui AND c.company_id = r.company_id AND TRIM(COALESCE(c.country, '')) != "
    "'' LIMIT 1), '') "
    "FROM received_invoices r LEFT JOIN received_invoice_vat_lines v "
    "ON v.received_invoice_id = r.id "
    "WHERE r.company_id = ?1 AND r.issue_date >= ?2 AND r.issue_date < ?3 "
    "ORDER BY r.issue_date, r.id, v.id";
// Customer receipts and supplier payments of the period in one list by date; the last
// column tells them apart. Columns 8-9 are the partner's (the customer's contact, or the
// received invoice and its issuer's code). The period's dates pick the rows: the company
// (unary plus) is only filtered, or a file without planner statistics would read every
// payment of the company for each day asked.
#define TOVANEL_SAFT_PAYMENTS(customer, customer_join)                                     \
  "SELECT p.id, p.amount, p.paid_at, p.method, p.reference, p.exchange_rate, "             \
  "COALESCE(i.currency, 'RON'), i.exchange_rate, " customer                                \
  ", 0 "                                                                                   \
  "FROM payments p JOIN invoices i ON p.invoice_id = i.id " customer_join                  \
  "WHERE +p.company_id = ?1 AND p.paid_at >= ?2 AND p.paid_at < ?3 "                       \
  "UNION ALL "                                                                             \
  "SELECT rp.id, rp.amount, rp.paid_at, rp.method, rp.reference, rp.exchange_rate, "       \
  "COALESCE(ri.currency, 'RON'), ri.exchange_rate, ri.id, COALESCE(ri.issuer_cui, ''), 1 " \
  "FROM received_invoice_payments rp JOIN received_invoices ri "                           \
  "ON ri.id = rp.received_invoice_id "                                                     \
  "WHERE +rp.company_id = ?1 AND rp.paid_at >= ?2 AND rp.paid_at < ?3 "                    \
  "AND ri.status != 'REJECTED' "
constexpr const char* kSaftRowsPayments =
    TOVANEL_SAFT_PAYMENTS("COALESCE(c.id, ''), COALESCE(c.cui, '')",
                          "LEFT JOIN contacts c ON i.contact_id = c.id ") "ORDER BY 3, 11, 1";
// The same with the customer's contact id alone, for a caller holding the partners.
constexpr const char* kSaftRowsPaymentsPartnerIds =
    TOVANEL_SAFT_PAYMENTS("i.contact_id, ''", "") "ORDER BY 3, 11, 1";
// The same without the customers' contacts, which a count of the payments does not state, as
// the indexes give them: sorting them took half the count's time.
constexpr const char* kSaftPaymentAmounts = TOVANEL_SAFT_PAYMENTS("'', ''", "");
#undef TOVANEL_SAFT_PAYMENTS
constexpr const char* kAssets =
    "SELECT id, asset_code, account_id, description, valuation_class, supplier_id, "
    "supplier_name, date_of_acquisition, start_up_date, acquisition_cost, life_months, "
    "depreciation_method, depreciation_pct, disposal_date, subgroup FROM fixed_assets "
    "WHERE company_id = ?1 AND date_of_acquisition < ?3 AND (active = 1 OR "
    "(disposal_date IS NOT NULL AND disposal_date >= ?2 AND disposal_date < ?3)) "
    "ORDER BY asset_code, id";
constexpr const char* kDepreciation =
    "SELECT amount FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2 "
    "AND period >= ?3 AND period <= ?4 ORDER BY period, id";
constexpr const char* kRevaluations =
    "SELECT fair_value, income_amount, reserve_movement, expense_amount, method "
    "FROM asset_revaluations WHERE company_id = ?1 AND asset_id = ?2 "
    "AND revaluation_date >= ?3 AND revaluation_date < ?4 ORDER BY revaluation_date, id";
constexpr const char* kExplicitMovements =
    "SELECT t.asset_id, COALESCE(a.asset_code, ''), t.transaction_code, t.transaction_type, "
    "t.transaction_date, t.description, t.gl_transaction_id, t.acq_prod_cost, t.book_value, "
    "t.amount FROM asset_transactions t LEFT JOIN fixed_assets a ON a.id = t.asset_id "
    "WHERE t.company_id = ?1 AND t.transaction_date >= ?2 AND t.transaction_date < ?3 "
    "ORDER BY t.transaction_date, t.transaction_code, t.id";
constexpr const char* kSaftRowsAcquisitions =
    "SELECT id, asset_code, acquisition_cost, date_of_acquisition FROM fixed_assets "
    "WHERE company_id = ?1 AND date_of_acquisition >= ?2 AND date_of_acquisition < ?3 "
    "ORDER BY date_of_acquisition, asset_code, id";
constexpr const char* kDisposals =
    "SELECT id, asset_code, acquisition_cost, disposal_date FROM fixed_assets "
    "WHERE company_id = ?1 AND disposal_date IS NOT NULL AND disposal_date >= ?2 "
    "AND disposal_date < ?3 ORDER BY disposal_date, asset_code, id";
constexpr const char* kRevaluationMovements =
    "SELECT r.asset_id, a.asset_code, r.id, r.revaluation_date, r.surplus_or_deficit, "
    "r.fair_value FROM asset_revaluations r JOIN fixed_assets a ON a.id = r.asset_id "
    "WHERE r.company_id = ?1 AND r.revaluation_date >= ?2 AND r.revaluation_date < ?3 "
    "ORDER BY r.revaluation_date, r.id";
constexpr const char* kDepreciationMovements =
    "SELECT d.asset_id, a.asset_code, d.period, d.amount, d.book_value "
    "FROM asset_depreciation d JOIN fixed_assets a ON a.id = d.asset_id "
    "WHERE d.company_id = ?1 AND d.period >= ?2 AND d.period <= ?3 "
    "ORDER BY d.period, a.asset_code, d.id";

Statement period_query(Connection& conn, const char* sql, std::string_view company_id,
                       std::string_view first, std::string_view last) {
  // Cached: a file reads each section a day at a time, on the same few statements.
  auto st = conn.cached(sql);
  st.bind(1, company_id).bind(2, first).bind(3, saft_day_after(last));
  return st;
}

// The row records are reused from row to row: assigning into their strings keeps the
// storage, where a fresh string per column would allocate.
void read_saft_text(const Statement& st, int column, std::string& into) {
  if (const auto v = st.optional_text_view(column))
    into.assign(*v);
  else
    into.clear();
}

void read_saft_optional_text(const Statement& st, int column, std::optional<std::string>& into) {
  const auto v = st.optional_text_view(column);
  if (!v)
    into.reset();
  else if (into)
    into->assign(*v);
  else
    into.emplace(*v);
}

Decimal sum_of(const Statement& st, int column) {
  return Decimal::parse(st.text(column)).value_or(Decimal());
}

// A note of a journal as its query gives it, held while a day's notes are put in order.
struct SaftJournalNote {
  std::string id, journal_id;
  std::optional<std::string> journal_type;
  std::string transaction_id, transaction_date, description, customer, supplier;
};

void read_journal_note(const Statement& st, SaftJournalNote& n) {
  read_saft_text(st, 0, n.id);
  read_saft_text(st, 1, n.journal_id);
  read_saft_optional_text(st, 2, n.journal_type);
  read_saft_text(st, 3, n.transaction_id);
  read_saft_text(st, 4, n.transaction_date);
  read_saft_text(st, 5, n.description);
  read_saft_text(st, 6, n.customer);
  read_saft_text(st, 7, n.supplier);
}

// The journal's notes of the period into `held`, and in `order` their places by date,
// transaction and id: texts compared as the database compares them, byte by byte. False where
// a key is no text or the notes are too many to hold: the database then orders them.
bool read_journal_notes(Connection& conn, std::string_view company_id, std::string_view first,
                        std::string_view last, std::string_view journal,
                        std::vector<SaftJournalNote>& held, std::vector<std::size_t>& order) {
  auto notes = period_query(conn, kJournalNotesUnsorted, company_id, first, last);
  notes.bind(4, journal);
  while (notes.step()) {
    // Before a value is read: reading it as text would change its kind.
    if (held.size() == kHeldJournalNotes || !notes.is_text(0) || !notes.is_text(3) ||
        !notes.is_text(4))
      return false;
    read_journal_note(notes, held.emplace_back());
  }
  order.resize(held.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SaftJournalNote &x = held[a], &y = held[b];
    return std::tie(x.transaction_date, x.transaction_id, x.id) <
           std::tie(y.transaction_date, y.transaction_id, y.id);
  });
  return true;
}

// Each line of the notes `next` gives (null after the last), a note's in their order.
template <typename Next>
void for_each_note_line_of(Next next, Statement& lines, SaftNoteLine& r,
                           const std::function<void(const SaftNoteLine&)>& row) {
  while (const SaftJournalNote* n = next()) {
    lines.reset();
    lines.bind_static(1, n->id);
    if (!lines.step()) continue;
    r.note_id = n->id;
    r.journal_id = n->journal_id;
    r.journal_type = n->journal_type;
    r.transaction_id = n->transaction_id;
    r.transaction_date = n->transaction_date;
    r.description = n->description;
    r.note_customer = n->customer;
    r.note_supplier = n->supplier;
    r.has_line = true;
    do {
      r.record_id = lines.optional_int64(0).value_or(0);
      r.account_code = lines.optional_text_view(1).value_or("");
      // Plain amounts are taken as their bani; only another text is kept.
      const std::string_view debit = lines.optional_text_view(2).value_or("");
      const std::string_view credit = lines.optional_text_view(3).value_or("");
      r.debit_bani = plain_bani(debit);
      r.credit_bani = plain_bani(credit);
      const bool plain = r.debit_bani && r.credit_bani;
      r.debit = plain ? std::string_view() : debit;
      r.credit = plain ? std::string_view() : credit;
      r.customer_id = lines.optional_text_view(4).value_or("");
      r.supplier_id = lines.optional_text_view(5).value_or("");
      r.tax_type = lines.optional_text_view(6);
      r.tax_code = lines.optional_text_view(7);
      r.tax_percentage = lines.optional_text_view(8);
      r.tax_base = lines.optional_text_view(9);
      r.tax_amount = lines.optional_text_view(10);
      r.currency_code = lines.optional_text_view(11);
      r.amount_fx = lines.optional_text_view(12);
      r.exchange_rate = lines.optional_text_view(13);
      row(r);
    } while (lines.step());
  }
  lines.reset();
}

}  // namespace

std::string saft_day_after(std::string_view date) {
  const auto day = util::parse_iso_date(date.substr(0, 10));
  if (!day) return std::string(date) + "~";
  const std::chrono::year_month_day next{std::chrono::sys_days(*day) + std::chrono::days(1)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(next.year()),
                     static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
}

SaftLedgerSurvey saft_ledger_survey(Connection& conn, std::string_view company_id,
                                    std::string_view first, std::string_view last) {
  SaftLedgerSurvey out;
  auto st = period_query(conn, kLedgerSurvey, company_id, first, last);
  std::string note;
  std::int64_t* notes = nullptr;
  while (st.step()) {
    const std::string_view id = st.optional_text_view(0).value_or("");
    if (!notes || id != note) {
      note.assign(id);
      const std::string_view journal = st.optional_text_view(1).value_or("");
      if (out.notes_with_lines.empty() || out.notes_with_lines.back().first != journal) {
        auto at = std::find_if(out.notes_with_lines.begin(), out.notes_with_lines.end(),
                               [&](const auto& j) { return j.first == journal; });
        if (at == out.notes_with_lines.end())
          at = out.notes_with_lines.insert(at, {std::string(journal), 0});
        // The journal last met is kept last, so the next note of it is found at once.
        std::rotate(at, at + 1, out.notes_with_lines.end());
      }
      notes = &out.notes_with_lines.back().second;
      ++*notes;
    }
    if (st.is_null(2)) continue;
    const std::string_view code = st.optional_text_view(2).value_or("");
    const std::optional<std::string_view> percentage = st.optional_text_view(3);
    const auto same = [&](const SaftTaxCodeUse& u) {
      return u.code == code && u.percentage.has_value() == percentage.has_value() &&
             (!percentage || *u.percentage == *percentage);
    };
    if (std::find_if(out.codes.begin(), out.codes.end(), same) == out.codes.end())
      out.codes.push_back(
          {std::string(code), percentage ? std::optional<std::string>(*percentage) : std::nullopt});
  }
  return out;
}

void for_each_saft_sales_tax_pair(
    Connection& conn, std::string_view company_id, std::string_view first, std::string_view last,
    const std::function<void(bool, std::string_view, std::string_view)>& pair) {
  // The few distinct ones are kept here: the database's own DISTINCT sorted every line.
  struct Seen {
    bool has_line;
    std::string category, rate;
  };
  std::vector<Seen> seen;
  auto st = period_query(conn, kSalesTaxPairs, company_id, first, last);
  while (st.step()) {
    const bool has_line = st.int64(0) != 0;
    const std::string_view category = st.optional_text_view(1).value_or("");
    const std::string_view rate = st.optional_text_view(2).value_or("");
    const auto same = [&](const Seen& s) {
      return s.has_line == has_line && s.category == category && s.rate == rate;
    };
    if (std::find_if(seen.rbegin(), seen.rend(), same) != seen.rend()) continue;
    seen.push_back({has_line, std::string(category), std::string(rate)});
    pair(has_line, category, rate);
  }
}

void for_each_saft_journal_line(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last,
                                std::string_view journal,
                                const std::function<void(const SaftNoteLine&)>& row) {
  SaftNoteLine r;
  auto lines = conn.cached(kNoteEntries);
  // A file's journals are written a day at a time: a day's notes are held.
  std::vector<SaftJournalNote> held;
  std::vector<std::size_t> order;
  if (read_journal_notes(conn, company_id, first, last, journal, held, order)) {
    std::size_t k = 0;
    for_each_note_line_of(
        [&]() -> const SaftJournalNote* { return k < order.size() ? &held[order[k++]] : nullptr; },
        lines, r, row);
    return;
  }
  auto notes = period_query(conn, kJournalNotes, company_id, first, last);
  notes.bind(4, journal);
  SaftJournalNote note;
  for_each_note_line_of(
      [&]() -> const SaftJournalNote* {
        if (!notes.step()) return nullptr;
        read_journal_note(notes, note);
        return &note;
      },
      lines, r, row);
}

SaftLedgerSums saft_ledger_sums(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last) {
  {
    auto st = period_query(conn, kLedgerDayTotals, company_id, first, last);
    if (st.step() && st.int64(2) != 0)
      return {Decimal::from_scaled(st.int64(0), 2), Decimal::from_scaled(st.int64(1), 2)};
  }
  auto st = period_query(conn, kLedgerTotals, company_id, first, last);
  SaftLedgerSums t;
  if (st.step()) t = {sum_of(st, 0), sum_of(st, 1)};
  return t;
}

std::int64_t saft_ledger_lines(Connection& conn, std::string_view company_id,
                               std::string_view first, std::string_view last) {
  auto st = period_query(conn, kLedgerLines, company_id, first, last);
  return st.step() ? st.int64(0) : 0;
}

std::optional<SaftBadAmount> saft_first_bad_amount(Connection& conn, std::string_view company_id,
                                                   std::string_view last) {
  auto st = conn.prepare(kLedgerAmounts);
  st.bind(1, company_id).bind(2, saft_day_after(last));
  while (st.step())
    for (int column : {2, 3}) {
      const std::string text = st.text(column);
      if (!Decimal::parse(text)) return SaftBadAmount{st.text(0), st.text(1), text};
    }
  return std::nullopt;
}

namespace {

bool is_month_start(std::string_view date) {
  return date.size() == 10 && date.substr(7) == "-01" && util::parse_iso_date(date).has_value();
}

// The balances from the month totals, when the period runs from a month's first day to a
// month's last and every amount is plain bani; none otherwise, for the lines to give them.
std::optional<SaftPartnerBalances> partner_balances_by_month(Connection& conn,
                                                             std::string_view company_id,
                                                             std::string_view first,
                                                             std::string_view last) {
  const std::string end = saft_day_after(last);
  if (!is_month_start(first) || !is_month_start(end)) return std::nullopt;
  for (const std::string_view bound : {first, std::string_view(end)}) {
    auto st = conn.cached(kDatesBeforeMonthStart);
    st.bind(1, company_id).bind(2, bound);
    if (st.step() && st.int64(0) != 0) return std::nullopt;
  }
  auto st = conn.prepare(kPartnerMonthTotals);
  st.bind(1, company_id).bind(2, first.substr(0, 7)).bind(3, end.substr(0, 7));
  // A partner's bani before the period and in all, debit and credit, on each side.
  struct Sums {
    std::int64_t bani[4] = {0, 0, 0, 0};
  };
  std::unordered_map<std::string, Sums> sides[2];
  while (st.step()) {
    // A line whose amount is not plain bani, or a sum past the integers, is summed from the
    // lines instead.
    if (!st.is_integer(3) || !st.is_integer(4) || st.int64(5) != 0) return std::nullopt;
    const bool before = st.int64(2) != 0;
    for (int side = 0; side < 2; ++side) {
      const std::string_view id = st.optional_text_view(side).value_or("");
      if (id.empty()) continue;
      Sums& sums = sides[side][std::string(id)];
      for (int k = 0; k < 2; ++k) {
        const std::int64_t bani = st.int64(3 + k);
        if ((before && __builtin_add_overflow(sums.bani[k], bani, &sums.bani[k])) ||
            __builtin_add_overflow(sums.bani[2 + k], bani, &sums.bani[2 + k]))
          return std::nullopt;
      }
    }
  }
  SaftPartnerBalances out;
  for (const auto& [into, side] :
       {std::pair{&out.customers, &sides[0]}, std::pair{&out.suppliers, &sides[1]}})
    for (const auto& [id, sums] : *side)
      into->emplace(
          id, SaftBalance{
                  Decimal::from_scaled(sums.bani[0], 2) - Decimal::from_scaled(sums.bani[1], 2),
                  Decimal::from_scaled(sums.bani[2], 2) - Decimal::from_scaled(sums.bani[3], 2)});
  return out;
}

}  // namespace

SaftPartnerBalances saft_partner_balances(Connection& conn, std::string_view company_id,
                                          std::string_view first, std::string_view last) {
  if (auto by_month = partner_balances_by_month(conn, company_id, first, last))
    return std::move(*by_month);
  SaftPartnerBalances out;
  auto st = period_query(conn, kPartnerBalances, company_id, first, last);
  while (st.step()) {
    const SaftBalance b{sum_of(st, 2) - sum_of(st, 3), sum_of(st, 4) - sum_of(st, 5)};
    const auto add = [&](std::unordered_map<std::string, SaftBalance>& side, int column) {
      const std::string id = st.text(column);
      if (id.empty()) return;
      SaftBalance& into = side[id];
      into.opening += b.opening;
      into.closing += b.closing;
    };
    add(out.customers, 0);
    add(out.suppliers, 1);
  }
  return out;
}

std::vector<SaftAccount> saft_accounts(Connection& conn, std::string_view company_id) {
  std::vector<SaftAccount> out;
  auto st = conn.prepare(kAccounts);
  st.bind(1, company_id);
  while (st.step()) out.push_back({st.text(0), st.text(1), st.optional_int64(2)});
  return out;
}

void for_each_saft_contact(Connection& conn, std::string_view company_id,
                           const std::function<void(const SaftContact&)>& row) {
  auto st = conn.prepare(kContacts);
  st.bind(1, company_id);
  SaftContact c;
  while (st.step()) {
    c = {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
         st.text(5), st.text(6), st.text(7), st.text(8)};
    row(c);
  }
}

void for_each_saft_issuer(Connection& conn, std::string_view company_id,
                          const std::function<void(const SaftIssuer&)>& row) {
  auto st = conn.prepare(kIssuers);
  st.bind(1, company_id);
  SaftIssuer r;
  while (st.step()) {
    r = {st.text(0), st.text(1), st.text(2)};
    row(r);
  }
}

std::vector<std::pair<std::string, std::string>> saft_purchase_tax_pairs(
    Connection& conn, std::string_view company_id, std::string_view first, std::string_view last) {
  std::vector<std::pair<std::string, std::string>> out;
  auto st = period_query(conn, kPurchaseTaxPairs, company_id, first, last);
  while (st.step()) out.emplace_back(st.text(0), st.text(1));
  return out;
}

void for_each_saft_purchase_without_lines(Connection& conn, std::string_view company_id,
                                          std::string_view first, std::string_view last,
                                          const std::function<void(const SaftPurchaseRow&)>& row) {
  auto st = period_query(conn, kPurchasesWithoutLines, company_id, first, last);
  SaftPurchaseRow r;
  while (st.step()) {
    read_saft_text(st, 0, r.net_amount);
    read_saft_text(st, 1, r.vat_amount);
    read_saft_text(st, 2, r.currency);
    r.rate = usable_rate(st, 3);
    row(r);
  }
}

std::vector<std::string> saft_product_units(Connection& conn, std::string_view company_id) {
  std::vector<std::string> out;
  auto st = conn.prepare(kUnits);
  st.bind(1, company_id);
  while (st.step()) out.push_back(st.text(0));
  return out;
}

void for_each_saft_product(Connection& conn, std::string_view company_id,
                           const std::function<void(const SaftProduct&)>& row) {
  auto st = conn.prepare(kProducts);
  st.bind(1, company_id);
  SaftProduct p;
  while (st.step()) {
    p = {st.text(0), st.text(1), st.is_null(2) ? "buc" : st.text(2), st.optional_text(3)};
    row(p);
  }
}

namespace {

// One line of an issued invoice as read, before the invoice's lines are put in order.
struct SaftSalesLine {
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity, unit_price, vat_rate, vat_category, subtotal_amount, line_vat, line_total,
      revenue_kind, id;
};

void read_sales_line(const Statement& lines, SaftSalesLine& l) {
  l.position = lines.optional_int64(0).value_or(0);
  read_saft_text(lines, 1, l.name);
  read_saft_optional_text(lines, 2, l.description);
  read_saft_text(lines, 3, l.quantity);
  read_saft_text(lines, 4, l.unit_price);
  read_saft_text(lines, 5, l.vat_rate);
  read_saft_text(lines, 6, l.vat_category);
  read_saft_text(lines, 7, l.subtotal_amount);
  read_saft_text(lines, 8, l.line_vat);
  read_saft_text(lines, 9, l.line_total);
  read_saft_text(lines, 10, l.revenue_kind);
  read_saft_text(lines, 11, l.id);
}

// The lines of `invoice` into `held`, and in `order` the places of the first ones in the
// order of their position and id; their number is the answer. Where a position is no whole
// number or an id no text, the database orders them, as only it compares such values so.
std::size_t read_sales_lines(Connection& conn, Statement& lines, const std::string& invoice,
                             std::vector<SaftSalesLine>& held, std::vector<std::size_t>& order) {
  lines.reset();
  lines.bind_static(1, invoice);
  std::size_t count = 0;
  bool plain = true;
  while (lines.step()) {
    if (count == held.size()) held.emplace_back();
    // Before a value is read: reading it as text would change its kind.
    plain = plain && lines.is_integer(0) && lines.is_text(11);
    read_sales_line(lines, held[count++]);
  }
  lines.reset();
  order.resize(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (plain) {
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const SaftSalesLine &x = held[a], &y = held[b];
      if (x.position != y.position) return x.position < y.position;
      return x.id < y.id;
    });
    return count;
  }
  auto sorted = conn.cached(kSaftRowsSalesLines);
  sorted.bind_static(1, invoice);
  count = 0;
  while (sorted.step()) {
    if (count == held.size()) held.emplace_back();
    read_sales_line(sorted, held[count++]);
  }
  order.resize(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return count;
}

constexpr const char* kSalesInvoiceFullNumber =
    "SELECT series || '-' || printf('%04d', number) FROM invoices WHERE id = ?1";
constexpr int kSalesInvoiceNumberColumn = 14;

// The series, a dash and the number in four digits at least, as the database writes it: a
// number or a series of another kind than usual is written by the database itself.
void read_sales_full_number(Connection& conn, const Statement& st, SaftSalesRow& r) {
  if (st.is_text(1) && st.is_integer(kSalesInvoiceNumberColumn)) {
    r.full_number_known = true;
    r.full_number =
        fmt::format("{}-{:04}", *st.optional_text_view(1), st.int64(kSalesInvoiceNumberColumn));
    return;
  }
  if (st.is_null(1)) {
    r.full_number_known = false;
    r.full_number.clear();
    return;
  }
  auto one = conn.cached(kSalesInvoiceFullNumber);
  one.bind_static(1, r.id);
  const bool found = one.step();
  r.full_number_known = found && !one.is_null(0);
  r.full_number = found ? one.text(0) : std::string();
}

void read_saft_sales_invoice(Connection& conn, const Statement& st, SaftSalesRow& r) {
  read_saft_text(st, 0, r.id);
  read_sales_full_number(conn, st, r);
  read_saft_text(st, 2, r.issue_date);
  read_saft_text(st, 3, r.contact_id);
  read_saft_text(st, 4, r.contact_cui);
  read_saft_text(st, 5, r.client_city);
  read_saft_text(st, 6, r.client_country);
  read_saft_text(st, 7, r.client_name);
  read_saft_text(st, 8, r.net_amount);
  read_saft_text(st, 9, r.vat_amount);
  read_saft_text(st, 10, r.total_amount);
  read_saft_text(st, 11, r.currency);
  r.rate = usable_rate(st, 12);
  r.storno = st.int64(13) != 0;
}

}  // namespace

SaftPartnerBook saft_partner_book(Connection& conn) {
  SaftPartnerBook out;
  auto st = conn.prepare(kPartnerBook);
  while (st.step()) {
    // A missing id joins no row.
    if (st.is_null(0)) continue;
    SaftPartner p{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
    std::string key = p.id;
    out.emplace(std::move(key), std::move(p));
  }
  return out;
}

void for_each_saft_sales_row(Connection& conn, std::string_view company_id, std::string_view first,
                             std::string_view last,
                             const std::function<void(const SaftSalesRow&)>& row,
                             const SaftPartnerBook* partners) {
  auto st = period_query(conn, partners ? kSaftRowsSalesPartnerIds : kSaftRowsSales, company_id,
                         first, last);
  auto lines = conn.cached(kSaftRowsSalesLinesUnsorted);
  SaftSalesRow r;
  // An invoice's lines, kept from invoice to invoice so their strings keep their storage; the
  // order they are stated in is `order`.
  std::vector<SaftSalesLine> held;
  std::vector<std::size_t> order;
  while (st.step()) {
    read_saft_sales_invoice(conn, st, r);
    if (partners) {
      // As the join reads an invoice whose partner is missing: empty, the country "RO".
      const auto found = st.is_null(3) ? partners->end() : partners->find(r.contact_id);
      if (found == partners->end()) {
        r.contact_id.clear();
      } else {
        const SaftPartner& p = found->second;
        r.contact_cui.assign(p.cui);
        r.client_city.assign(p.city);
        r.client_country.assign(p.country);
        r.client_name.assign(p.legal_name);
      }
    }
    const std::size_t count = read_sales_lines(conn, lines, r.id, held, order);
    r.has_line = count > 0;
    if (!r.has_line) {
      r.position = 0;
      // As the columns of a line read where there is none.
      for (std::string* text : {&r.name, &r.quantity, &r.unit_price, &r.vat_rate,
                                &r.subtotal_amount, &r.line_vat, &r.line_total})
        text->clear();
      r.vat_category.assign("S");
      r.revenue_kind.assign("goods");
      r.description.reset();
      row(r);
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) {
      SaftSalesLine& l = held[order[k]];
      r.position = l.position;
      r.name.swap(l.name);
      r.description.swap(l.description);
      r.quantity.swap(l.quantity);
      r.unit_price.swap(l.unit_price);
      r.vat_rate.swap(l.vat_rate);
      r.vat_category.swap(l.vat_category);
      r.subtotal_amount.swap(l.subtotal_amount);
      r.line_vat.swap(l.line_vat);
      r.line_total.swap(l.line_total);
      r.revenue_kind.swap(l.revenue_kind);
      row(r);
    }
  }
}

void for_each_saft_sales_invoice(Connection& conn, std::string_view company_id,
                                 std::string_view first, std::string_view last,
                                 const std::function<void(const SaftSalesRow&)>& row,
                                 bool ordered) {
  auto st = period_query(conn, ordered ? kSalesInvoices : kSalesInvoicesUnordered, company_id,
                         first, last);
  SaftSalesRow r;
  while (st.step()) {
    read_saft_sales_invoice(conn, st, r);
    row(r);
  }
}

void for_each_saft_purchase_row(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last,
                                const std::function<void(const SaftPurchaseRow&)>& row) {
  auto st = period_query(conn, kSaftRowsPurchases, company_id, first, last);
  SaftPurchaseRow r;
  while (st.step()) {
    read_saft_text(st, 0, r.id);
    read_saft_text(st, 1, r.issuer_cui);
    read_saft_optional_text(st, 2, r.series);
    read_saft_optional_text(st, 3, r.number);
    read_saft_text(st, 4, r.net_amount);
    read_saft_text(st, 5, r.vat_amount);
    read_saft_text(st, 6, r.total_amount);
    read_saft_text(st, 7, r.currency);
    r.rate = usable_rate(st, 8);
    read_saft_text(st, 9, r.issue_date);
    r.has_line = st.int64(10) != 0;
    read_saft_text(st, 11, r.vat_category);
    read_saft_text(st, 12, r.vat_rate);
    read_saft_text(st, 13, r.base_amount);
    read_saft_text(st, 14, r.line_vat);
    read_saft_text(st, 15, r.supplier_country);
    row(r);
  }
}

void for_each_saft_payment(Connection& conn, std::string_view company_id, std::string_view first,
                           std::string_view last,
                           const std::function<void(const SaftPaymentRow&)>& row, bool customers,
                           const SaftPartnerBook* partners) {
  if (!customers) partners = nullptr;
  const char* sql = !customers ? kSaftPaymentAmounts
                    : partners ? kSaftRowsPaymentsPartnerIds
                               : kSaftRowsPayments;
  auto st = period_query(conn, sql, company_id, first, last);
  SaftPaymentRow r;
  while (st.step()) {
    read_saft_text(st, 0, r.id);
    read_saft_text(st, 1, r.amount);
    read_saft_text(st, 2, r.paid_at);
    r.method = st.is_null(3) ? "transfer" : st.text(3);
    read_saft_optional_text(st, 4, r.reference);
    r.pay_rate = usable_rate(st, 5);
    read_saft_text(st, 6, r.inv_currency);
    r.inv_rate = usable_rate(st, 7);
    read_saft_text(st, 8, r.contact_id);
    read_saft_text(st, 9, r.contact_cui);
    r.supplier = st.int64(10) != 0;
    if (partners && !r.supplier) {
      const auto found = st.is_null(8) ? partners->end() : partners->find(r.contact_id);
      if (found == partners->end())
        r.contact_id.clear();
      else
        r.contact_cui.assign(found->second.cui);
    }
    row(r);
  }
}

std::vector<SaftAssetRow> saft_assets(Connection& conn, std::string_view company_id,
                                      std::string_view first, std::string_view last) {
  std::vector<SaftAssetRow> out;
  auto st = period_query(conn, kAssets, company_id, first, last);
  while (st.step()) {
    SaftAssetRow a;
    a.id = st.text(0);
    a.asset_code = st.text(1);
    a.account_id = st.is_null(2) ? "213" : st.text(2);
    a.description = st.text(3);
    a.valuation_class = st.is_null(4) ? "Corporala" : st.text(4);
    a.supplier_id = st.is_null(5) ? "0" : st.text(5);
    a.supplier_name = st.text(6);
    a.date_of_acquisition = st.text(7);
    a.start_up_date = st.is_null(8) ? a.date_of_acquisition : st.text(8);
    a.acquisition_cost = st.is_null(9) ? "0.00" : st.text(9);
    a.life_months = st.optional_int64(10).value_or(60);
    a.depreciation_method = st.is_null(11) ? "liniara" : st.text(11);
    a.depreciation_pct = st.is_null(12) ? "0.00" : st.text(12);
    a.disposal_date = st.optional_text(13);
    a.subgroup = st.optional_text(14);
    out.push_back(std::move(a));
  }
  return out;
}

std::vector<std::string> saft_depreciation_amounts(Connection& conn, std::string_view company_id,
                                                   std::string_view asset_id,
                                                   std::string_view from_month,
                                                   std::string_view to_month) {
  std::vector<std::string> out;
  auto st = conn.prepare(kDepreciation);
  st.bind(1, company_id).bind(2, asset_id).bind(3, from_month).bind(4, to_month);
  while (st.step()) out.push_back(st.text(0));
  return out;
}

std::vector<SaftRevaluation> saft_asset_revaluations(Connection& conn, std::string_view company_id,
                                                     std::string_view asset_id,
                                                     std::string_view first,
                                                     std::string_view last) {
  std::vector<SaftRevaluation> out;
  auto st = conn.prepare(kRevaluations);
  st.bind(1, company_id).bind(2, asset_id).bind(3, first).bind(4, saft_day_after(last));
  while (st.step())
    out.push_back({st.optional_text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
  return out;
}

void for_each_saft_asset_movement(Connection& conn, std::string_view company_id,
                                  std::string_view first, std::string_view last,
                                  const std::function<void(const SaftAssetMovement&)>& row) {
  SaftAssetMovement m;
  {
    auto st = period_query(conn, kExplicitMovements, company_id, first, last);
    while (st.step()) {
      m = {"explicit", st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
           st.text(5), st.text(6), st.text(7), st.text(8), st.text(9)};
      row(m);
    }
  }
  {
    auto st = period_query(conn, kSaftRowsAcquisitions, company_id, first, last);
    while (st.step()) {
      m = {"acquisition", st.text(0), st.text(1), "", "", st.text(3), "", "",
           st.text(2),    st.text(2), st.text(2)};
      row(m);
    }
  }
  {
    auto st = period_query(conn, kDisposals, company_id, first, last);
    while (st.step()) {
      m = {"disposal", st.text(0), st.text(1), "", "", st.text(3), "", "", st.text(2), "", ""};
      row(m);
    }
  }
  {
    auto st = period_query(conn, kRevaluationMovements, company_id, first, last);
    while (st.step()) {
      m = {"revaluation", st.text(0), st.text(1), "",        "", st.text(3), "",
           st.text(2),    st.text(5), st.text(4), st.text(4)};
      row(m);
    }
  }
  {
    auto st = conn.prepare(kDepreciationMovements);
    st.bind(1, company_id)
        .bind(2, std::string(first.substr(0, 7)))
        .bind(3, std::string(last.substr(0, 7)));
    while (st.step()) {
      m = {"depreciation", st.text(0), st.text(1), "", "", st.text(2), "", "", "0",
           st.text(4),     st.text(3)};
      row(m);
    }
  }
}

}  // namespace tovanel::db
