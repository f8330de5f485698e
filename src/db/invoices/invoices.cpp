#include "db/invoices/invoices.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/kept_file.hpp"
#include "db/audit.hpp"
#include "db/gl/posting.hpp"
#include "db/invoices/advance_settlements.hpp"
#include "db/invoices/lines.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

// ---- messages ----------------------------------------------------------------------------

constexpr std::string_view kInvoicesBadPaymentMeans = "Cod mod de plată invalid: {}";
constexpr std::string_view kInvoicesBadKind =
    "Tip factură invalid: '{}'. Valori permise: standard, advance.";
constexpr std::string_view kInvoicesBadIssueDate =
    "Data facturii este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr const char* kLaterIssuedInSeries =
    "SELECT full_number, issue_date FROM invoices WHERE company_id = ?1 AND series = ?2 AND "
    "issue_date > ?3 AND id <> ?4 AND status NOT IN ('DRAFT', 'REJECTED') "
    "ORDER BY issue_date DESC, number DESC LIMIT 1";
constexpr std::string_view kLockedPeriod =
    "Factura are data într-o perioadă blocată ({}, {lock}) — modificarea necesită declarație "
    "rectificativă. Deblocați perioada pentru a continua.";
constexpr std::string_view kInvoicesCreatedMessage = "Factură creată ca ciornă";
constexpr std::string_view kInvoicesNotDraft =
    "Factura nu este schiță (status curent: {}). Doar ciornele pot fi modificate.";
constexpr std::string_view kTransitionRefused = "Tranziție de status nepermisă: {} → {}.";
constexpr std::string_view kStatusChanged =
    "Statusul facturii s-a schimbat între timp ({} → {}). Reîncărcați factura și reîncercați.";
constexpr std::string_view kStatusDefaultMessage = "Status schimbat în {}";
constexpr std::string_view kDeleteOnlyDrafts =
    "Se pot șterge doar ciornele. Pentru facturile trimise folosiți Storno.";
constexpr std::string_view kDevalidateOnlyValidated =
    "Devalidarea este permisă doar pentru facturi VALIDATE (status curent: {}).";
constexpr std::string_view kAlreadyUploaded =
    "Factura a fost deja transmisă la ANAF/SPV — nu poate fi devalidată. Corectați prin storno "
    "(notă de credit) sau rectificativă.";
constexpr std::string_view kDevalidateLocked =
    "Perioada {} este blocată ({lock}) — devalidarea este interzisă. Corectați prin "
    "storno/rectificativă sau deblocați perioada mai întâi.";
constexpr std::string_view kHasPayments =
    "Factura are {} plată/plăți înregistrată/înregistrate — ștergeți plățile înainte de "
    "devalidare.";
constexpr std::string_view kNoLongerValidated =
    "Factura nu mai este în stare VALIDATED (posibil modificată concurent).";
constexpr std::string_view kDevalidatedMessage =
    "Devalidată: GL anulat, factură redeschisă pentru corectare. Număr fiscal păstrat: {}.";
constexpr std::string_view kReopenLocked =
    "Perioada {} este blocată ({lock}) — factura respinsă nu poate fi redeschisă. "
    "Deblocați perioada sau folosiți Duplică (număr nou într-o perioadă deschisă).";
constexpr std::string_view kOnlyRejected = "Doar o factură respinsă de ANAF poate fi redeschisă.";
constexpr std::string_view kReopenedMessage =
    "Factură respinsă redeschisă pentru corectare — număr fiscal păstrat.";
constexpr std::string_view kInvoicesBadDueDate = "Data scadență invalidă: {}";
constexpr std::string_view kInvoicesBadExchangeRate =
    "Cursul de schimb trebuie să fie un număr pozitiv.";
constexpr std::string_view kStornoOfStorno =
    "Nu se poate storna o factură care este deja un storno.";
constexpr std::string_view kSourceNotValidated =
    "Factura originală nu mai este în stare VALIDATED (este posibil să fi fost deja stornată).";
constexpr std::string_view kStornoNotes = "STORNO_OF:{}|Storno pentru factura {}. Motiv: {}";
constexpr std::string_view kStornedMessage = "Stornată prin {}. Motiv: {}";
constexpr std::string_view kStornoCreatedMessage = "Factură storno pentru {}. Motiv: {}";
constexpr std::string_view kNoSourceLines = "Factura sursă nu are linii — nu poate fi duplicată.";
constexpr std::string_view kDuplicateNotes = "Duplicat din {}";
constexpr std::string_view kDuplicatedMessage = "Duplicat din factura {}";

constexpr std::string_view kStornoMarker = "STORNO_OF:";
constexpr std::string_view kPaymentMeansCodes[] = {"10", "20", "30", "42", "48",
                                                   "49", "57", "58", "59"};

// ---- SQL ---------------------------------------------------------------------------------

#define INVOICE_COLUMNS                                                                       \
  "id, company_id, contact_id, series, number, full_number, issue_date, due_date, currency, " \
  "exchange_rate, subtotal_amount, vat_amount, total_amount, status, anaf_upload_id, "        \
  "anaf_index, anaf_submitted_at, anaf_validated_at, anaf_rejected_at, xml_path, pdf_path, "  \
  "signature_xml_path, rejection_reason, rejection_code, notes, payment_means_code, "         \
  "COALESCE(invoice_kind,'standard') AS invoice_kind, storno_of_invoice_id, created_at, "     \
  "updated_at"

constexpr const char* kInvoicesSelectById =
    "SELECT " INVOICE_COLUMNS " FROM invoices WHERE id = ?1";
constexpr const char* kSelectByCompany =
    "SELECT " INVOICE_COLUMNS " FROM invoices WHERE id = ?1 AND company_id = ?2";
// Every invoice awaiting the authority's verdict; rows without a submission time first.
constexpr const char* kSelectAwaitingVerdict =
    "SELECT " INVOICE_COLUMNS
    " FROM invoices WHERE company_id = ?1 AND (status = 'SUBMITTED' "
    "OR (status = 'QUEUED' AND anaf_upload_id IS NOT NULL)) ORDER BY anaf_submitted_at";
constexpr const char* kInvoicesSelectLines =
    "SELECT id, invoice_id, position, name, description, quantity, unit, unit_price, vat_rate, "
    "vat_category, subtotal_amount, vat_amount, total_amount, cpv_code, art331_code, "
    "COALESCE(revenue_kind,'goods') AS revenue_kind FROM invoice_line_items "
    "WHERE invoice_id = ?1 ORDER BY position";
constexpr const char* kSelectEvents =
    "SELECT id, invoice_id, event_type, message, metadata, created_at FROM invoice_events "
    "WHERE invoice_id = ?1 ORDER BY created_at";

constexpr const char* kInvoicesAdvanceCounter =
    "UPDATE companies SET last_invoice_number = last_invoice_number + 1 WHERE id = ?1";
constexpr const char* kInvoicesReadCounter =
    "SELECT last_invoice_number FROM companies WHERE id = ?1";
constexpr const char* kInvoicesContactOfCompany =
    "SELECT 1 FROM contacts WHERE id = ?1 AND company_id = ?2";

constexpr const char* kInvoicesInsertInvoice =
    "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, "
    "due_date, currency, exchange_rate, subtotal_amount, vat_amount, total_amount, status, "
    "notes, payment_means_code, created_at, updated_at, storno_of_invoice_id, invoice_kind) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'DRAFT', ?14, ?15, ?16, ?16, "
    "?17, ?18)";
constexpr const char* kInvoicesInsertLine =
    "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
    "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
    "cpv_code, art331_code, revenue_kind) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
constexpr const char* kInvoicesInsertEvent =
    "INSERT INTO invoice_events (id, invoice_id, event_type, message, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr const char* kUpdateDraft =
    "UPDATE invoices SET contact_id = ?3, full_number = ?4, issue_date = ?5, due_date = ?6, "
    "currency = ?7, notes = ?8, subtotal_amount = ?9, vat_amount = ?10, total_amount = ?11, "
    "payment_means_code = ?12, exchange_rate = ?13, updated_at = unixepoch() "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'DRAFT'";
constexpr const char* kInvoicesDeleteLines =
    "DELETE FROM invoice_line_items WHERE invoice_id = ?1 "
    "AND EXISTS (SELECT 1 FROM invoices WHERE id = ?1 AND company_id = ?2)";
constexpr const char* kStatusOf = "SELECT status FROM invoices WHERE id = ?1 AND company_id = ?2";

constexpr const char* kInvoicesSetStatus =
    "UPDATE invoices SET status = ?2, updated_at = ?3 "
    "WHERE id = ?1 AND company_id = ?4 AND status = ?5";

constexpr const char* kInvoicesDeleteDraft =
    "DELETE FROM invoices WHERE id = ?1 AND company_id = ?2 AND status = 'DRAFT'";
// The delivery notes a draft bills, given back when the draft goes.
constexpr const char* kNotesOfInvoice =
    "SELECT id FROM avize WHERE invoice_id = ?1 AND company_id = ?2";
constexpr const char* kReleaseNotes =
    "UPDATE avize SET status = 'ISSUED', invoice_id = NULL, updated_at = ?3 "
    "WHERE invoice_id = ?1 AND company_id = ?2 AND status = 'INVOICED'";
constexpr const char* kRestoreStornoSource =
    "UPDATE invoices SET status = 'VALIDATED', updated_at = ?3 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'STORNED'";
// The advance settlements in which the invoice takes part, each with its ledger note.
constexpr const char* kSettlementsOfInvoice =
    "SELECT id FROM advance_invoice_settlements WHERE company_id = ?1 "
    "AND (final_invoice_id = ?2 OR advance_invoice_id = ?2)";
constexpr const char* kInvoicesCountPayments =
    "SELECT COUNT(*) FROM payments WHERE invoice_id = ?1 AND company_id = ?2";
constexpr const char* kDevalidate =
    "UPDATE invoices SET status = 'DRAFT', updated_at = ?2 "
    "WHERE id = ?1 AND company_id = ?3 AND status = 'VALIDATED'";
constexpr const char* kRejectedIssueDate =
    "SELECT issue_date FROM invoices WHERE id = ?1 AND company_id = ?2 AND status = 'REJECTED'";
constexpr const char* kReopen =
    "UPDATE invoices SET status = 'DRAFT', anaf_upload_id = NULL, anaf_index = NULL, "
    "updated_at = ?3 WHERE id = ?1 AND company_id = ?2 AND status = 'REJECTED'";
constexpr const char* kStornoSource =
    "UPDATE invoices SET status = 'STORNED', updated_at = ?2 "
    "WHERE id = ?1 AND status = 'VALIDATED' AND company_id = ?3";

// ---- reading -----------------------------------------------------------------------------

// The invoice with what its settled advances leave its customer to pay.
Invoice invoices_with_payable(Connection& conn, Invoice i) {
  i.payable_amount =
      payable_after_advances(i.total_amount, settled_advance_amount(conn, i.company_id, i.id));
  return i;
}

Invoice invoices_read_invoice(const Statement& st) {
  Invoice i;
  i.id = text(st, 0, "id");
  i.company_id = text(st, 1, "company_id");
  i.contact_id = text(st, 2, "contact_id");
  i.series = text(st, 3, "series");
  i.number = int64(st, 4, "number");
  i.full_number = text(st, 5, "full_number");
  i.issue_date = text(st, 6, "issue_date");
  i.due_date = text(st, 7, "due_date");
  i.currency = text(st, 8, "currency");
  if (!st.is_null(9)) i.exchange_rate = st.real(9);
  i.subtotal_amount = text(st, 10, "subtotal_amount");
  i.vat_amount = text(st, 11, "vat_amount");
  i.total_amount = text(st, 12, "total_amount");
  i.payable_amount = i.total_amount;
  i.status = text(st, 13, "status");
  i.anaf_upload_id = st.optional_text(14);
  i.anaf_index = st.optional_text(15);
  i.anaf_submitted_at = st.optional_int64(16);
  i.anaf_validated_at = st.optional_int64(17);
  i.anaf_rejected_at = st.optional_int64(18);
  i.xml_path = resolved_kept_text(st.optional_text(19));
  i.pdf_path = resolved_kept_text(st.optional_text(20));
  i.signature_xml_path = resolved_kept_text(st.optional_text(21));
  i.rejection_reason = st.optional_text(22);
  i.rejection_code = st.optional_text(23);
  i.notes = st.optional_text(24);
  i.payment_means_code = text(st, 25, "payment_means_code");
  i.invoice_kind = text(st, 26, "invoice_kind");
  i.storno_of_invoice_id = st.optional_text(27);
  i.created_at = int64(st, 28, "created_at");
  i.updated_at = int64(st, 29, "updated_at");
  return i;
}

InvoiceLine invoices_read_line(const Statement& st) {
  InvoiceLine l;
  l.id = text(st, 0, "id");
  l.invoice_id = text(st, 1, "invoice_id");
  l.position = int64(st, 2, "position");
  l.name = text(st, 3, "name");
  l.description = st.optional_text(4);
  l.quantity = text(st, 5, "quantity");
  l.unit = text(st, 6, "unit");
  l.unit_price = text(st, 7, "unit_price");
  l.vat_rate = text(st, 8, "vat_rate");
  l.vat_category = text(st, 9, "vat_category");
  l.subtotal_amount = text(st, 10, "subtotal_amount");
  l.vat_amount = text(st, 11, "vat_amount");
  l.total_amount = text(st, 12, "total_amount");
  l.cpv_code = st.optional_text(13);
  l.art331_code = st.optional_text(14);
  l.revenue_kind = text(st, 15, "revenue_kind");
  return l;
}

InvoiceEvent read_event(const Statement& st) {
  InvoiceEvent e;
  e.id = text(st, 0, "id");
  e.invoice_id = text(st, 1, "invoice_id");
  e.event_type = text(st, 2, "event_type");
  e.message = text(st, 3, "message");
  e.metadata = st.optional_text(4);
  e.created_at = int64(st, 5, "created_at");
  return e;
}

std::vector<InvoiceLine> read_lines(Connection& conn, const std::string& invoice_id) {
  auto st = conn.prepare(kInvoicesSelectLines);
  st.bind(1, invoice_id);
  std::vector<InvoiceLine> lines;
  while (st.step()) lines.push_back(invoices_read_line(st));
  return lines;
}

Invoice fetch_company_invoice(Connection& conn, const std::string& id,
                              const std::string& company_id) {
  auto st = conn.prepare(kSelectByCompany);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return invoices_with_payable(conn, invoices_read_invoice(st));
}

// ---- checks ------------------------------------------------------------------------------

// The YYYY-MM of a date whose first seven characters are four digits, a hyphen and two
// digits; nullopt otherwise.
std::optional<std::string> period_of_date(std::string_view date) {
  if (date.size() < 7) return std::nullopt;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (int i : {0, 1, 2, 3, 5, 6}) {
    if (!digit(date[i])) return std::nullopt;
  }
  if (date[4] != '-') return std::nullopt;
  return std::string(date.substr(0, 7));
}

std::string period_or_refuse(std::string_view date) {
  auto period = period_of_date(date);
  if (!period) throw AppError::validation(std::string(kInvoicesBadIssueDate));
  return *period;
}

// Refuses a new or changed invoice dated in a locked month.
void refuse_locked(Connection& conn, const std::string& company_id, std::string_view date) {
  const std::string period = period_or_refuse(date);
  refuse_locked_booking(conn, company_id, period, kLockedPeriod, Booking::kVat);
}

std::string checked_payment_means(const std::optional<std::string>& given) {
  const std::string code = given.value_or("30");
  for (auto accepted : kPaymentMeansCodes) {
    if (code == accepted) return code;
  }
  throw AppError::validation(fmt::format(fmt::runtime(kInvoicesBadPaymentMeans), code));
}

std::string checked_kind(const std::optional<std::string>& given) {
  const std::string kind = given.value_or("standard");
  if (kind != "standard" && kind != "advance") {
    throw AppError::validation(fmt::format(fmt::runtime(kInvoicesBadKind), kind));
  }
  return kind;
}

// An invoice's customer is a contact of the same company.
void invoices_require_company_contact(Connection& conn, const std::string& contact_id,
                                      const std::string& company_id) {
  auto st = conn.prepare(kInvoicesContactOfCompany);
  st.bind(1, contact_id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
}

// ---- writing -----------------------------------------------------------------------------

// Lines of `invoice_id` at positions 1, 2, ... in the given order (ids as given).
void invoices_insert_lines(Connection& conn, const std::string& invoice_id,
                           const std::vector<InvoiceLine>& lines) {
  auto st = conn.cached(kInvoicesInsertLine);
  std::int64_t position = 0;
  for (const auto& l : lines) {
    st.reset();
    st.bind(1, l.id)
        .bind(2, invoice_id)
        .bind(3, ++position)
        .bind(4, l.name)
        .bind(5, l.description)
        .bind(6, l.quantity)
        .bind(7, l.unit)
        .bind(8, l.unit_price)
        .bind(9, l.vat_rate)
        .bind(10, l.vat_category)
        .bind(11, l.subtotal_amount)
        .bind(12, l.vat_amount)
        .bind(13, l.total_amount)
        .bind(14, l.cpv_code)
        .bind(15, l.art331_code)
        .bind(16, l.revenue_kind);
    st.exec();
  }
}

void insert_event(Connection& conn, const std::string& invoice_id, std::string_view type,
                  std::string_view message, std::int64_t now) {
  auto st = conn.cached(kInvoicesInsertEvent);
  st.bind(1, util::uuid_v7()).bind(2, invoice_id).bind(3, type).bind(4, message).bind(5, now);
  st.exec();
}

// The stored lines of entered ones, with the amounts computed by validate_invoice_lines.
std::vector<InvoiceLine> stored_lines(const std::vector<CreateLineInput>& input,
                                      const InvoiceTotals& totals) {
  std::vector<InvoiceLine> lines;
  lines.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto& in = input[i];
    const auto& amounts = totals.lines[i];
    InvoiceLine l;
    l.id = amounts.id;
    l.name = in.name;
    l.description = in.description;
    l.quantity = amounts.quantity;
    l.unit = in.unit;
    l.unit_price = amounts.unit_price;
    l.vat_rate = amounts.vat_rate;
    l.vat_category = in.vat_category;
    l.subtotal_amount = amounts.subtotal;
    l.vat_amount = amounts.vat;
    l.total_amount = amounts.total;
    l.cpv_code = in.cpv_code;
    l.art331_code = in.art331_code;
    l.revenue_kind = in.revenue_kind.value_or("goods");
    lines.push_back(std::move(l));
  }
  return lines;
}

Decimal invoices_parse_or_zero(const std::string& text) {
  return Decimal::parse(text).value_or(Decimal());
}

Decimal round_half_away(const Decimal& value, unsigned decimals) {
  return value.round_dp(decimals, RoundingMode::HalfAwayFromZero);
}

// Refuses stored lines whose rate was not allowed on `date` (a copy or correction of
// lines that never passed the entry checks, or that the rate change has overtaken).
void refuse_rates_invalid_on(const std::vector<InvoiceLine>& lines, std::string_view date) {
  for (const auto& l : lines) {
    const double rate = invoices_parse_or_zero(l.vat_rate).to_double();
    if (check_vat_rate_for_date(date, rate)) {
      throw AppError::validation(abolished_rate_message(rate));
    }
  }
}

}  // namespace

// ---- loading -----------------------------------------------------------------------------

std::string_view invoice_status_word(InvoiceStatus status) {
  switch (status) {
    case InvoiceStatus::Draft:
      return "DRAFT";
    case InvoiceStatus::Queued:
      return "QUEUED";
    case InvoiceStatus::Submitted:
      return "SUBMITTED";
    case InvoiceStatus::Validated:
      return "VALIDATED";
    case InvoiceStatus::Rejected:
      return "REJECTED";
    case InvoiceStatus::Storned:
      return "STORNED";
  }
  return "DRAFT";
}

std::optional<InvoiceStatus> parse_invoice_status(std::string_view word) {
  for (auto s : {InvoiceStatus::Draft, InvoiceStatus::Queued, InvoiceStatus::Submitted,
                 InvoiceStatus::Validated, InvoiceStatus::Rejected, InvoiceStatus::Storned}) {
    if (invoice_status_word(s) == word) return s;
  }
  return std::nullopt;
}

Invoice fetch_invoice(Connection& conn, const std::string& id) {
  auto st = conn.prepare(kInvoicesSelectById);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return invoices_with_payable(conn, invoices_read_invoice(st));
}

Invoice fetch_invoice(Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  return fetch_invoice(*conn, id);
}

Invoice fetch_company_invoice(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_company_invoice(*conn, id, company_id);
}

std::vector<Invoice> list_invoices_awaiting_verdict(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectAwaitingVerdict);
  st.bind(1, company_id);
  std::vector<Invoice> out;
  while (st.step()) out.push_back(invoices_read_invoice(st));
  return out;
}

std::vector<InvoiceLine> fetch_invoice_lines(Pool& pool, const std::string& invoice_id) {
  auto conn = pool.acquire();
  return read_lines(*conn, invoice_id);
}

std::vector<InvoiceEvent> fetch_invoice_events(Pool& pool, const std::string& invoice_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectEvents);
  st.bind(1, invoice_id);
  std::vector<InvoiceEvent> events;
  while (st.step()) events.push_back(read_event(st));
  return events;
}

InvoiceDetail fetch_invoice_with_lines(Pool& pool, const std::string& id,
                                       const std::string& company_id) {
  InvoiceDetail d;
  d.invoice = fetch_company_invoice(pool, id, company_id);
  d.lines = fetch_invoice_lines(pool, id);
  d.events = fetch_invoice_events(pool, id);
  return d;
}

InvoiceDetail fetch_invoice_detail(Pool& pool, const std::string& id) {
  InvoiceDetail d;
  d.invoice = fetch_invoice(pool, id);
  d.lines = fetch_invoice_lines(pool, id);
  d.events = fetch_invoice_events(pool, id);
  return d;
}

std::optional<std::string> load_company_invoice(Pool& pool, const Invoice& invoice) {
  if (invoice.storno_of_invoice_id) {
    try {
      return fetch_company_invoice(pool, *invoice.storno_of_invoice_id, invoice.company_id)
          .full_number;
    } catch (const AppError& e) {
      if (e.kind() != ErrorKind::NotFound) throw;
    }
  }
  if (!invoice.notes || !invoice.notes->starts_with(kStornoMarker)) return std::nullopt;
  std::string_view rest = std::string_view(*invoice.notes).substr(kStornoMarker.size());
  return std::string(rest.substr(0, rest.find('|')));
}

std::optional<std::string> load_corrected_invoice_date(Pool& pool, const Invoice& invoice) {
  if (invoice.storno_of_invoice_id) {
    try {
      return fetch_company_invoice(pool, *invoice.storno_of_invoice_id, invoice.company_id)
          .issue_date;
    } catch (const AppError& e) {
      if (e.kind() != ErrorKind::NotFound) throw;
    }
  }
  const auto number = load_company_invoice(pool, invoice);
  if (!number || number->empty()) return std::nullopt;
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT issue_date FROM invoices WHERE company_id = ?1 AND full_number = ?2 AND id != ?3 "
      "ORDER BY issue_date LIMIT 1");
  st.bind(1, invoice.company_id).bind(2, *number).bind(3, invoice.id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

// ---- list --------------------------------------------------------------------------------

// Up to this many invoices of the statuses asked are sorted rather than met on the way.
constexpr std::int64_t kFewByStatus = 5000;

InvoicePage query_invoice_page(Pool& pool, const InvoiceFilter& filter) {
  // The WHERE clause is assembled from fixed fragments for the conditions given, so the
  // company and date indexes serve the query; values are always bound parameters.
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  std::string where = " WHERE 1";
  if (given(filter.company_id)) where += " AND company_id = ?1";
  if (given(filter.date_from)) where += " AND issue_date >= ?2";
  if (given(filter.date_to)) where += " AND issue_date <= ?3";
  if (given(filter.query)) {
    where +=
        " AND (full_number LIKE ?4 OR notes LIKE ?4 OR EXISTS (SELECT 1 FROM contacts c "
        "WHERE c.id = invoices.contact_id AND (c.legal_name LIKE ?4 OR c.cui LIKE ?4)))";
  }
  std::vector<std::string_view> statuses;
  if (filter.statuses) {
    for (auto s : *filter.statuses) statuses.push_back(invoice_status_word(s));
  }
  if (!statuses.empty()) {
    where += " AND status IN (";
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      where += fmt::format("{}?{}", i ? ", " : "", 7 + i);
    }
    where += ")";
  }
  InvoicePage page;
  page.limit = filter.page ? filter.page->limit : kDefaultPageLimit;
  page.offset = filter.page ? filter.page->offset : 0;

  auto bind_all = [&](Statement& st) {
    if (given(filter.company_id)) st.bind(1, *filter.company_id);
    if (given(filter.date_from)) st.bind(2, *filter.date_from);
    if (given(filter.date_to)) st.bind(3, *filter.date_to);
    if (given(filter.query)) st.bind(4, "%" + *filter.query + "%");
    for (std::size_t i = 0; i < statuses.size(); ++i) st.bind(static_cast<int>(7 + i), statuses[i]);
  };
  auto conn = pool.acquire();
  const bool counted = !filter.page || filter.page->count.value_or(true) || !statuses.empty();
  page.total = std::nullopt;
  if (counted) {
    auto st = conn->prepare("SELECT COUNT(*) FROM invoices" + where);
    bind_all(st);
    st.step();
    page.total = st.int64(0);
  }
  // A status few invoices have (the rejected ones, the drafts) is found through its own
  // index and its rows sorted: left to itself the query walks the whole history by date
  // looking for them. A common one is met early on that walk.
  const bool few = !statuses.empty() && given(filter.company_id) && *page.total <= kFewByStatus;
  auto st = conn->prepare("SELECT " INVOICE_COLUMNS " FROM invoices" +
                          std::string(few ? " INDEXED BY idx_invoices_company_status" : "") +
                          where + " ORDER BY issue_date DESC, number DESC LIMIT ?5 OFFSET ?6");
  bind_all(st);
  st.bind(5, page.limit).bind(6, page.offset);
  // Rows are large; growing the vector step by step moves them all again at each doubling.
  const std::int64_t most =
      page.total.value_or(std::max<std::int64_t>(0, page.offset + page.limit));
  page.items.reserve(static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::min(most - page.offset, page.limit), 0, most)));
  while (st.step()) page.items.push_back(invoices_read_invoice(st));
  if (given(filter.company_id)) {
    const auto settled = settled_advance_amounts(*conn, *filter.company_id);
    for (auto& i : page.items)
      if (const auto it = settled.find(i.id); it != settled.end())
        i.payable_amount = payable_after_advances(i.total_amount, it->second);
  } else {
    for (auto& i : page.items) i = invoices_with_payable(*conn, std::move(i));
  }
  return page;
}

// ---- the row and its number --------------------------------------------------------------

void insert_invoice_row(Connection& conn, const NewInvoiceRow& n) {
  auto st = conn.cached(kInvoicesInsertInvoice);
  st.bind(1, n.id)
      .bind(2, n.company_id)
      .bind(3, n.contact_id)
      .bind(4, n.series)
      .bind(5, n.number)
      .bind(6, n.full_number ? *n.full_number : format_full_number(n.series, n.number))
      .bind(7, n.issue_date)
      .bind(8, n.due_date)
      .bind(9, n.currency)
      .bind(10, n.exchange_rate)
      .bind(11, n.subtotal)
      .bind(12, n.vat)
      .bind(13, n.total)
      .bind(14, n.notes)
      .bind(15, n.payment_means_code)
      .bind(16, n.now)
      .bind(17, n.storno_of)
      .bind(18, n.kind);
  st.exec();
}

std::int64_t allocate_invoice_number(Connection& conn, const std::string& company_id) {
  conn.prepare(kInvoicesAdvanceCounter).bind(1, company_id).exec();
  auto st = conn.prepare(kInvoicesReadCounter);
  st.bind(1, company_id);
  if (!st.step()) throw AppError::database("no company row for the invoice counter");
  return int64(st, 0, "last_invoice_number");
}

std::string format_full_number(std::string_view series, std::int64_t number) {
  return fmt::format("{}-{:04}", series, number);
}

std::optional<SeriesDateBreak> later_issued_in_series(Pool& pool, const std::string& company_id,
                                                      const std::string& series,
                                                      const std::string& date,
                                                      const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kLaterIssuedInSeries);
  st.bind(1, company_id).bind(2, series).bind(3, date).bind(4, id);
  if (!st.step()) return std::nullopt;
  return SeriesDateBreak{st.text(0), st.text(1)};
}

namespace {

// A rate beyond the decimal range would be stored as given and read as 0 by every total.
void check_exchange_rate(const std::optional<double>& rate) {
  if (!rate) return;
  const auto value = util::amount_of_double(*rate);
  if (!value || value->is_negative() || value->is_zero()) {
    throw AppError::validation(std::string(kInvoicesBadExchangeRate));
  }
}

}  // namespace

// ---- drafts ------------------------------------------------------------------------------

Invoice insert_invoice_draft(Pool& pool, const CreateInvoiceInput& input, bool audit_created) {
  const InvoiceTotals totals = validate_invoice_lines(input.lines, input.issue_date);
  check_exchange_rate(input.exchange_rate);
  const std::string payment_means = checked_payment_means(input.payment_means_code);
  const std::string kind = checked_kind(input.invoice_kind);
  NewInvoiceRow n;
  n.id = util::uuid_v7();
  n.now = util::unix_seconds_now();
  const std::string period = period_or_refuse(input.issue_date);
  refuse_locked_booking(pool, input.company_id, period, kLockedPeriod, Booking::kVat);
  const auto lines = stored_lines(input.lines, totals);

  auto conn = pool.acquire();
  Transaction tx(*conn);
  invoices_require_company_contact(*conn, input.contact_id, input.company_id);
  n.company_id = input.company_id;
  n.contact_id = input.contact_id;
  n.series = input.series;
  n.number = allocate_invoice_number(*conn, input.company_id);
  n.issue_date = input.issue_date;
  n.due_date = input.due_date;
  n.currency = input.currency.value_or("RON");
  n.exchange_rate = input.exchange_rate;
  n.subtotal = totals.subtotal;
  n.vat = totals.vat;
  n.total = totals.total;
  n.notes = input.notes;
  n.payment_means_code = payment_means;
  n.kind = kind;
  insert_invoice_row(*conn, n);
  invoices_insert_lines(*conn, n.id, lines);
  insert_event(*conn, n.id, "CREATED", kInvoicesCreatedMessage, n.now);
  if (audit_created) {
    write_audit_log(*conn, "invoice_created", "invoice", n.id, n.company_id, std::nullopt);
  }
  tx.commit();
  return fetch_invoice(*conn, n.id);
}

Invoice update_invoice_draft(Pool& pool, const std::string& id, const std::string& company_id,
                             const CreateInvoiceInput& input) {
  const Invoice current = fetch_invoice(pool, id);
  if (current.company_id != company_id) throw AppError::not_found();
  if (current.status != "DRAFT") {
    throw AppError::validation(fmt::format(fmt::runtime(kInvoicesNotDraft), current.status));
  }
  const std::string period = period_or_refuse(input.issue_date);
  refuse_locked_booking(pool, company_id, period, kLockedPeriod, Booking::kVat);
  // The same line rules as a new draft, negative prices included.
  const InvoiceTotals totals = validate_invoice_lines(input.lines, input.issue_date);
  check_exchange_rate(input.exchange_rate);
  const std::string payment_means = checked_payment_means(input.payment_means_code);
  const auto lines = stored_lines(input.lines, totals);

  auto conn = pool.acquire();
  Transaction tx(*conn);
  invoices_require_company_contact(*conn, input.contact_id, company_id);
  auto st = conn->cached(kUpdateDraft);
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, input.contact_id)
      .bind(4, format_full_number(current.series, current.number))
      .bind(5, input.issue_date)
      .bind(6, input.due_date)
      .bind(7, input.currency.value_or("RON"))
      .bind(8, input.notes)
      .bind(9, totals.subtotal)
      .bind(10, totals.vat)
      .bind(11, totals.total)
      .bind(12, payment_means)
      .bind(13, input.exchange_rate);
  if (st.exec() != 1) {
    // The invoice left DRAFT (or went away) after it was read: nothing is rewritten.
    auto now = conn->prepare(kStatusOf);
    now.bind(1, id).bind(2, company_id);
    if (!now.step()) throw AppError::not_found();
    throw AppError::validation(
        fmt::format(fmt::runtime(kInvoicesNotDraft), text(now, 0, "status")));
  }
  conn->cached(kInvoicesDeleteLines).bind(1, id).bind(2, company_id).exec();
  invoices_insert_lines(*conn, id, lines);
  tx.commit();
  Invoice updated = fetch_invoice(*conn, id);
  if (updated.company_id != company_id) throw AppError::not_found();
  return updated;
}

// ---- status ------------------------------------------------------------------------------

bool can_transition_invoice_status(std::string_view from, std::string_view to) {
  if (from == to) return true;
  if (from == "DRAFT") return to == "QUEUED";
  if (from == "QUEUED") return to == "SUBMITTED" || to == "VALIDATED" || to == "REJECTED";
  if (from == "SUBMITTED") return to == "VALIDATED" || to == "REJECTED";
  if (from == "VALIDATED") return to == "STORNED";
  return false;
}

std::string set_invoice_status(Pool& pool, const std::string& id, const std::string& company_id,
                               InvoiceStatus status, const std::optional<std::string>& message) {
  const Invoice current = fetch_invoice(pool, id);
  if (current.company_id != company_id) throw AppError::not_found();
  const std::string_view word = invoice_status_word(status);
  if (!can_transition_invoice_status(current.status, word)) {
    throw AppError::validation(fmt::format(fmt::runtime(kTransitionRefused), current.status, word));
  }
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  // A declared month stays as declared: no status of its invoices changes by hand.
  refuse_locked(*conn, company_id, current.issue_date);
  auto st = conn->cached(kInvoicesSetStatus);
  st.bind(1, id).bind(2, word).bind(3, now).bind(4, company_id).bind(5, current.status);
  if (st.exec() == 0) {
    auto again = conn->prepare(kStatusOf);
    again.bind(1, id).bind(2, company_id);
    if (again.step()) {
      const std::string stored = text(again, 0, "status");
      if (stored != current.status) {
        throw AppError::validation(
            fmt::format(fmt::runtime(kStatusChanged), current.status, stored));
      }
    }
    throw AppError::not_found();
  }
  const std::string text =
      message ? *message : fmt::format(fmt::runtime(kStatusDefaultMessage), word);
  insert_event(*conn, id, fmt::format("STATUS_{}", word), text, now);
  tx.commit();
  return current.status;
}

// ---- delete, devalidate, reopen ---------------------------------------------------------

namespace {

void delete_settlement_notes(Connection& conn, const std::string& company_id,
                             const std::string& invoice_id) {
  std::vector<std::string> settlements;
  auto st = conn.prepare(kSettlementsOfInvoice);
  st.bind(1, company_id).bind(2, invoice_id);
  while (st.step()) settlements.push_back(st.text(0));
  delete_gl_notes(conn, company_id, "ADVANCE_STORNO", settlements);
}

}  // namespace

void delete_invoice(Pool& pool, const std::string& id, const std::string& company_id) {
  const Invoice current = fetch_invoice(pool, id);
  if (current.company_id != company_id) throw AppError::not_found();
  if (current.status != "DRAFT") throw AppError::validation(std::string(kDeleteOnlyDrafts));
  auto conn = pool.acquire();
  Transaction tx(*conn);
  delete_settlement_notes(*conn, company_id, id);
  // A draft made from a delivery note gives the note back: issued again, its move from 418
  // to the customer undone, so it can be invoiced anew.
  std::vector<std::string> notes;
  {
    auto st = conn->prepare(kNotesOfInvoice);
    st.bind(1, id).bind(2, company_id);
    while (st.step()) notes.push_back(st.text(0));
  }
  delete_gl_notes(*conn, company_id, "AVIZ_RECLASS", notes);
  conn->prepare(kReleaseNotes)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, util::unix_seconds_now())
      .exec();
  if (conn->prepare(kInvoicesDeleteDraft).bind(1, id).bind(2, company_id).exec() != 1) {
    // Gone, or no longer a draft: a submission that started meanwhile keeps its invoice.
    auto st = conn->prepare(kStatusOf);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    throw AppError::validation(std::string(kDeleteOnlyDrafts));
  }
  if (current.storno_of_invoice_id) {
    // The storno never came to be: its source is an ordinary validated invoice again.
    conn->prepare(kRestoreStornoSource)
        .bind(1, *current.storno_of_invoice_id)
        .bind(2, company_id)
        .bind(3, util::unix_seconds_now())
        .exec();
  }
  tx.commit();
}

Invoice devalidate_invoice(Pool& pool, const std::string& id, const std::string& company_id) {
  const Invoice current = fetch_company_invoice(pool, id, company_id);
  if (current.status != "VALIDATED") {
    throw AppError::validation(fmt::format(fmt::runtime(kDevalidateOnlyValidated), current.status));
  }
  if (current.anaf_upload_id) throw AppError::validation(std::string(kAlreadyUploaded));
  const std::string period = period_or_refuse(current.issue_date);
  refuse_locked_booking(pool, company_id, period, kDevalidateLocked, Booking::kVat);
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(kInvoicesCountPayments);
    st.bind(1, id).bind(2, company_id);
    st.step();
    const std::int64_t payments = st.int64(0);
    if (payments > 0) {
      throw AppError::validation(fmt::format(fmt::runtime(kHasPayments), payments));
    }
  }
  const std::int64_t now = util::unix_seconds_now();
  Transaction tx(*conn);
  if (conn->cached(kDevalidate).bind(1, id).bind(2, now).bind(3, company_id).exec() != 1) {
    throw AppError::validation(std::string(kNoLongerValidated));
  }
  delete_gl_note(*conn, company_id, "INVOICE", id);
  delete_settlement_notes(*conn, company_id, id);
  insert_event(*conn, id, "STATUS_DEVALIDATED",
               fmt::format(fmt::runtime(kDevalidatedMessage), current.full_number), now);
  tx.commit();
  return fetch_company_invoice(*conn, id, company_id);
}

void reopen_rejected_invoice(Pool& pool, const std::string& id, const std::string& company_id) {
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kRejectedIssueDate);
    st.bind(1, id).bind(2, company_id);
    if (st.step()) {
      const std::string period = period_or_refuse(text(st, 0, "issue_date"));
      refuse_locked_booking(*conn, company_id, period, kReopenLocked, Booking::kVat);
    }
  }
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  if (conn->prepare(kReopen).bind(1, id).bind(2, company_id).bind(3, now).exec() != 1) {
    throw AppError::validation(std::string(kOnlyRejected));
  }
  insert_event(*conn, id, "STATUS_REOPENED", kReopenedMessage, now);
  tx.commit();
}

// ---- storno, duplicate --------------------------------------------------------------------

Invoice storno_invoice(Pool& pool, const std::string& source_id, const std::string& company_id,
                       const std::string& reason, const std::optional<std::string>& due_date) {
  if (due_date && !util::parse_iso_date(*due_date)) {
    throw AppError::validation(fmt::format(fmt::runtime(kInvoicesBadDueDate), *due_date));
  }
  const InvoiceDetail source = fetch_invoice_detail(pool, source_id);
  if (source.invoice.company_id != company_id) throw AppError::not_found();
  if (source.invoice.storno_of_invoice_id) {
    throw AppError::validation(std::string(kStornoOfStorno));
  }
  const std::string& series = source.invoice.series;
  const std::string storno_series = series.starts_with('S') ? series : "S" + series;

  // The storno repeats the source's lines at their own rates: a correction keeps the
  // rate of the operation it corrects, so the rates are checked against the source date.
  refuse_rates_invalid_on(source.lines, source.invoice.issue_date);

  static const Decimal hundred(100);
  Decimal sum_subtotal;
  Decimal sum_vat;
  std::vector<InvoiceLine> lines;
  lines.reserve(source.lines.size());
  for (const auto& src : source.lines) {
    const Decimal q = -invoices_parse_or_zero(src.quantity);
    const Decimal p = invoices_parse_or_zero(src.unit_price);
    const Decimal r = invoices_parse_or_zero(src.vat_rate);
    const Decimal s = round_half_away(q * p, 2);
    // The storno takes back the VAT the source stated, its rate's rounding shares included.
    const auto stated = Decimal::parse(util::trim(src.vat_amount));
    const Decimal v = stated ? -*stated : round_half_away(s * r / hundred, 2);
    sum_subtotal += s;
    sum_vat += v;
    InvoiceLine l;
    l.id = util::uuid_v7();
    l.name = src.name;
    l.description = "Storno: " + src.name;
    l.quantity = round_half_away(q, kQuantityScale).to_string();
    l.unit = src.unit;
    l.unit_price = round_half_away(p, kUnitPriceScale).to_string();
    l.vat_rate = round_half_away(r, 2).to_string();
    l.vat_category = src.vat_category;
    l.subtotal_amount = s.to_string();
    l.vat_amount = v.to_string();
    l.total_amount = (s + v).to_string();
    l.cpv_code = src.cpv_code;
    l.art331_code = src.art331_code;
    l.revenue_kind = src.revenue_kind;
    lines.push_back(std::move(l));
  }

  NewInvoiceRow n;
  n.id = util::uuid_v7();
  n.now = util::unix_seconds_now();
  n.issue_date = util::today_local_iso();
  n.due_date = due_date.value_or(n.issue_date);
  const std::string& source_number = source.invoice.full_number;
  n.notes = fmt::format(fmt::runtime(kStornoNotes), source_number, source_number, reason);

  auto conn = pool.acquire();
  Transaction tx(*conn);
  refuse_locked(*conn, company_id, n.issue_date);
  if (conn->cached(kStornoSource).bind(1, source_id).bind(2, n.now).bind(3, company_id).exec() !=
      1) {
    throw AppError::validation(std::string(kSourceNotValidated));
  }
  n.company_id = company_id;
  n.contact_id = source.invoice.contact_id;
  n.series = storno_series;
  n.number = allocate_invoice_number(*conn, company_id);
  n.currency = source.invoice.currency;
  n.exchange_rate = source.invoice.exchange_rate;
  n.subtotal = round_half_away(sum_subtotal, 2).to_string();
  n.vat = round_half_away(sum_vat, 2).to_string();
  n.total = round_half_away(sum_subtotal + sum_vat, 2).to_string();
  n.payment_means_code = source.invoice.payment_means_code;
  n.storno_of = source_id;
  n.kind = source.invoice.invoice_kind;
  insert_invoice_row(*conn, n);
  invoices_insert_lines(*conn, n.id, lines);
  const std::string storno_number = format_full_number(n.series, n.number);
  insert_event(*conn, source_id, "STATUS_STORNED",
               fmt::format(fmt::runtime(kStornedMessage), storno_number, reason), n.now);
  insert_event(*conn, n.id, "STORNO_CREATED",
               fmt::format(fmt::runtime(kStornoCreatedMessage), source_number, reason), n.now);
  tx.commit();
  Invoice storno = fetch_invoice(*conn, n.id);
  if (storno.company_id != company_id) throw AppError::not_found();
  return storno;
}

std::string duplicate_invoice(Pool& pool, const std::string& source_id,
                              const std::string& company_id) {
  const InvoiceDetail source = fetch_invoice_detail(pool, source_id);
  if (source.invoice.company_id != company_id) throw AppError::not_found();
  if (source.lines.empty()) throw AppError::validation(std::string(kNoSourceLines));

  NewInvoiceRow n;
  n.id = util::uuid_v7();
  n.now = util::unix_seconds_now();
  n.issue_date = util::today_local_iso();
  n.due_date = n.issue_date;
  // The copy is a new operation dated today: today's rates apply to it.
  refuse_rates_invalid_on(source.lines, n.issue_date);

  std::vector<InvoiceLine> lines = source.lines;
  for (auto& l : lines) l.id = util::uuid_v7();

  auto conn = pool.acquire();
  Transaction tx(*conn);
  refuse_locked(*conn, company_id, n.issue_date);
  n.company_id = company_id;
  n.contact_id = source.invoice.contact_id;
  n.series = source.invoice.series;
  n.number = allocate_invoice_number(*conn, company_id);
  n.currency = source.invoice.currency;
  n.exchange_rate = source.invoice.exchange_rate;
  n.subtotal = source.invoice.subtotal_amount;
  n.vat = source.invoice.vat_amount;
  n.total = source.invoice.total_amount;
  n.notes = fmt::format(fmt::runtime(kDuplicateNotes), source.invoice.full_number);
  n.payment_means_code = source.invoice.payment_means_code;
  n.kind = "standard";
  insert_invoice_row(*conn, n);
  invoices_insert_lines(*conn, n.id, lines);
  insert_event(*conn, n.id, "DUPLICATED",
               fmt::format(fmt::runtime(kDuplicatedMessage), source.invoice.full_number), n.now);
  tx.commit();
  return n.id;
}

}  // namespace tovanel::db
