#include "db/retail/fiscal_receipts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr std::string_view kDbFiscalReceiptsBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kDbFiscalReceiptsBadAmount =
    "Suma „{}” este invalidă: '{}' — folosiți formatul 1234.56.";
constexpr std::string_view kOverflow = "Sumele depășesc domeniul de calcul.";
constexpr std::string_view kDbFiscalReceiptsTotals = "numerar+card+tichete ({}) ≠ total ({})";
constexpr std::string_view kNotDraftUpdate =
    "Bonul nu mai este în stare DRAFT — nu poate fi modificat.";
constexpr std::string_view kPostedDelete = "Bonul este POSTED — stornați-l înainte de ștergere.";
constexpr std::string_view kVatSum = "Σ(baza+tva) pe liniile TVA ({}) ≠ total Z ({})";
constexpr std::string_view kVatNotDraft = "Liniile TVA pot fi modificate doar pe bonuri DRAFT.";
constexpr std::string_view kRateInactive = "Cota TVA {}% nu este activă în catalogul de cote.";
constexpr std::string_view kLinkAddNotDraft = "Legăturile pot fi adăugate doar pe bonuri DRAFT.";
constexpr std::string_view kLinkRemoveNotDraft =
    "Legăturile pot fi eliminate doar pe bonuri DRAFT.";
constexpr std::string_view kPayMeans = "pay_means invalid: '{}' — se acceptă CASH sau CARD";
constexpr std::string_view kDbFiscalReceiptsForeignInvoice =
    "Factura nu aparține companiei curente sau nu există.";
constexpr std::string_view kDbFiscalReceiptsTransition = "Tranziție de status nevalidă: {} → {}";
constexpr std::string_view kChanged =
    "Statusul bonului s-a schimbat între timp ({} → {}). Reîncărcați bonul și reîncercați.";
constexpr std::string_view kDbFiscalReceiptsNoVatLines =
    "Bonul nu are linii TVA — completați defalcarea pe cote înainte de postare.";
constexpr std::string_view kBadReportDate =
    "Data bonului fiscal este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kLockedReverse =
    "Perioada {} este blocată ({lock}) — bonul fiscal nu poate fi stornat. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kSettleNotPosted = "Decontul POS se poate posta doar pe un bon POSTED.";
constexpr std::string_view kSettleBadDate =
    "Data decontului POS este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kSettleLocked =
    "Perioada {} este blocată ({lock}) — decontul POS nu poate fi postat. "
    "Deblocați perioada pentru a înregistra o corecție.";

#define Z_COLUMNS                                                                    \
  "id, company_id, serie_casa, nr_z, report_date, nr_bonuri, total, numerar, card, " \
  "tichete, status, retail_method, notes, created_at"

constexpr const char* kDbFiscalReceiptsSelectOne =
    "SELECT " Z_COLUMNS " FROM fiscal_receipts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbFiscalReceiptsSelectList =
    "SELECT " Z_COLUMNS
    " FROM fiscal_receipts WHERE company_id = ?1 AND (?2 IS NULL OR report_date >= ?2) "
    "AND (?3 IS NULL OR report_date <= ?3) ORDER BY report_date DESC, serie_casa, nr_z";
constexpr const char* kSelectVatLines =
    "SELECT id, receipt_id, vat_category, rate, baza, tva FROM fiscal_receipt_vat_lines "
    "WHERE receipt_id = ?1 ORDER BY CAST(rate AS REAL) DESC, vat_category, id";
constexpr const char* kSelectLinks =
    "SELECT id, receipt_id, invoice_id, amount, pay_means FROM fiscal_receipt_invoice_links "
    "WHERE receipt_id = ?1 ORDER BY id";
constexpr const char* kSelectLink =
    "SELECT id, receipt_id, invoice_id, amount, pay_means FROM fiscal_receipt_invoice_links "
    "WHERE id = ?1";
constexpr const char* kDbFiscalReceiptsInsert =
    "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, nr_bonuri, "
    "total, numerar, card, tichete, status, retail_method, notes, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'DRAFT', ?11, ?12, ?13)";
constexpr const char* kDbFiscalReceiptsUpdate =
    "UPDATE fiscal_receipts SET serie_casa = ?3, nr_z = ?4, report_date = ?5, nr_bonuri = ?6, "
    "total = ?7, numerar = ?8, card = ?9, tichete = ?10, retail_method = ?11, notes = ?12 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'DRAFT'";
constexpr const char* kDbFiscalReceiptsDelete =
    "DELETE FROM fiscal_receipts WHERE id = ?1 AND company_id = ?2 AND status <> 'POSTED'";
constexpr const char* kDbFiscalReceiptsSetStatus =
    "UPDATE fiscal_receipts SET status = ?3 WHERE id = ?1 AND company_id = ?2 AND status = ?4";
constexpr const char* kActiveRates = "SELECT rate FROM vat_rates WHERE active = 1 ORDER BY rate";
constexpr const char* kDeleteVatLines =
    "DELETE FROM fiscal_receipt_vat_lines WHERE receipt_id = ?1";
constexpr const char* kInsertVatLine =
    "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kCountVatLines =
    "SELECT COUNT(*) FROM fiscal_receipt_vat_lines WHERE receipt_id = ?1";
constexpr const char* kDbFiscalReceiptsInvoiceOfCompany =
    "SELECT 1 FROM invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInsertLink =
    "INSERT INTO fiscal_receipt_invoice_links (id, receipt_id, invoice_id, amount, pay_means) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kDeleteLink =
    "DELETE FROM fiscal_receipt_invoice_links WHERE id = ?1 AND receipt_id = ?2";

FiscalReceipt db_fiscal_receipts_read_receipt(const Statement& st) {
  // Lenient: an unreadable column gives an empty text or 0 rather than an error.
  FiscalReceipt r;
  r.id = st.text(0);
  r.company_id = st.text(1);
  r.serie_casa = st.text(2);
  r.nr_z = st.int64(3);
  r.report_date = st.text(4);
  r.nr_bonuri = st.int64(5);
  r.total = st.text(6);
  r.numerar = st.text(7);
  r.card = st.text(8);
  r.tichete = st.text(9);
  r.status = st.text(10);
  r.retail_method = st.int64(11);
  r.notes = st.optional_text(12);
  r.created_at = st.int64(13);
  return r;
}

FiscalReceiptVatLine read_vat_line(const Statement& st) {
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)};
}

FiscalReceiptInvoiceLink read_link(const Statement& st) {
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
}

FiscalReceipt fetch_on(Connection& conn, const std::string& id, const std::string& company_id) {
  auto st = conn.prepare(kDbFiscalReceiptsSelectOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return db_fiscal_receipts_read_receipt(st);
}

std::vector<FiscalReceiptVatLine> vat_lines_on(Connection& conn, const std::string& receipt_id) {
  auto st = conn.prepare(kSelectVatLines);
  st.bind(1, receipt_id);
  std::vector<FiscalReceiptVatLine> out;
  while (st.step()) out.push_back(read_vat_line(st));
  return out;
}

[[noreturn]] void db_fiscal_receipts_refuse(std::string_view format, std::string_view a) {
  throw AppError::validation(fmt::format(fmt::runtime(format), a));
}
[[noreturn]] void db_fiscal_receipts_refuse(std::string_view format, std::string_view a,
                                            std::string_view b) {
  throw AppError::validation(fmt::format(fmt::runtime(format), a, b));
}

// The trimmed date when it is a real calendar date; Validation quoting the value as sent.
std::string db_fiscal_receipts_checked_date(std::string_view label, const std::string& value) {
  std::string trimmed = util::trim(value);
  if (!util::parse_iso_date(trimmed) || trimmed.size() != 10)
    db_fiscal_receipts_refuse(kDbFiscalReceiptsBadDate, label, value);
  return trimmed;
}

// An amount must be a plain decimal ("12.50"); "12,50" and "abc" are refused, never read
// as zero.
Decimal db_fiscal_receipts_checked_amount(std::string_view label, const std::string& value) {
  const auto read = util::read_amount_text(value);
  if (read.fault == util::AmountTextFault::TooLarge) util::refuse_too_large(1, label);
  if (!read.ok()) db_fiscal_receipts_refuse(kDbFiscalReceiptsBadAmount, label, value);
  return read.value;
}

Decimal db_fiscal_receipts_add(const Decimal& a, const Decimal& b) {
  auto sum = a.checked_add(b);
  if (!sum) throw AppError::validation(std::string(kOverflow));
  return *sum;
}

bool within_half_ban(const Decimal& a, const Decimal& b) {
  auto diff = a.checked_sub(b);
  if (!diff) throw AppError::validation(std::string(kOverflow));
  return diff->abs() <= Decimal::from_scaled(5, 3);
}

// The header as it is stored: trimmed date and amounts, defaults for the absent fields.
struct Header {
  std::string report_date;
  std::string total, numerar, card, tichete;
};

Header checked_header(const FiscalReceiptInput& in, const std::string& date) {
  Header h;
  h.report_date = date;
  const Decimal total = db_fiscal_receipts_checked_amount("Total", in.total);
  const Decimal numerar = db_fiscal_receipts_checked_amount("Numerar", in.numerar);
  const Decimal card = db_fiscal_receipts_checked_amount("Card", in.card);
  const Decimal tichete =
      in.tichete ? db_fiscal_receipts_checked_amount("Tichete", *in.tichete) : Decimal();
  const Decimal sum = db_fiscal_receipts_add(db_fiscal_receipts_add(numerar, card), tichete);
  if (!within_half_ban(total, sum))
    db_fiscal_receipts_refuse(kDbFiscalReceiptsTotals, fixed2(sum), fixed2(total));
  h.total = util::trim(in.total);
  h.numerar = util::trim(in.numerar);
  h.card = util::trim(in.card);
  h.tichete = in.tichete ? util::trim(*in.tichete) : std::string("0.00");
  return h;
}

void db_fiscal_receipts_bind_header(Statement& st, const FiscalReceiptInput& in, const Header& h) {
  st.bind(3, in.serie_casa)
      .bind(4, in.nr_z)
      .bind(5, h.report_date)
      .bind(6, in.nr_bonuri.value_or(0))
      .bind(7, h.total)
      .bind(8, h.numerar)
      .bind(9, h.card)
      .bind(10, h.tichete)
      .bind(11, in.retail_method.value_or(0))
      .bind(12, in.notes);
}

// Inside the write transaction: the status read now must still be `expected`.
FiscalReceipt require_status(Connection& conn, const std::string& id, const std::string& company_id,
                             std::string_view expected, std::string_view refusal) {
  FiscalReceipt r = fetch_on(conn, id, company_id);
  if (r.status != expected) throw AppError::validation(std::string(refusal));
  return r;
}

// A guarded status update; a report whose status moved on meanwhile is refused.
void move_status(Connection& conn, const std::string& id, const std::string& company_id,
                 std::string_view from, std::string_view to) {
  const auto changed = conn.prepare(kDbFiscalReceiptsSetStatus)
                           .bind(1, id)
                           .bind(2, company_id)
                           .bind(3, to)
                           .bind(4, from)
                           .exec();
  if (changed == 1) return;
  const FiscalReceipt now = fetch_on(conn, id, company_id);
  db_fiscal_receipts_refuse(kChanged, from, now.status);
}

// The month of a ledger write: "YYYY-MM" leading the date, the eighth byte (if any) not
// inside a character.
bool has_period(std::string_view date) {
  if (date.size() < 7) return false;
  if (date.size() > 7 && (static_cast<unsigned char>(date[7]) & 0xC0) == 0x80) return false;
  for (int i : {0, 1, 2, 3, 5, 6})
    if (date[i] < '0' || date[i] > '9') return false;
  return date[4] == '-';
}

void db_fiscal_receipts_post(Connection& conn, const std::string& id,
                             const std::string& company_id) {
  std::int64_t lines = 0;
  {
    auto st = conn.prepare(kCountVatLines);
    st.bind(1, id);
    if (st.step()) lines = st.int64(0);
  }
  if (lines == 0) throw AppError::validation(std::string(kDbFiscalReceiptsNoVatLines));
  post_fiscal_receipt_gl(conn, company_id, id);
  move_status(conn, id, company_id, "DRAFT", "POSTED");
}

void reverse(Connection& conn, const FiscalReceipt& r) {
  if (!has_period(r.report_date)) throw AppError::validation(std::string(kBadReportDate));
  refuse_locked_booking(conn, r.company_id, r.report_date, kLockedReverse, Booking::kVat);
  delete_gl_note(conn, r.company_id, "FISCAL_RECEIPT", r.id);
  delete_gl_note(conn, r.company_id, "FISCAL_RECEIPT_SETTLE", r.id);
  move_status(conn, r.id, r.company_id, "POSTED", "STORNAT");
}

}  // namespace

FiscalReceipt fetch_fiscal_receipt(Pool& pool, const std::string& id,
                                   const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_on(*conn, id, company_id);
}

std::vector<FiscalReceiptVatLine> fetch_fiscal_receipt_vat_lines(Pool& pool,
                                                                 const std::string& receipt_id) {
  auto conn = pool.acquire();
  return vat_lines_on(*conn, receipt_id);
}

FiscalReceiptDetail get_fiscal_receipt(Pool& pool, const std::string& id,
                                       const std::string& company_id) {
  auto conn = pool.acquire();
  FiscalReceiptDetail d;
  d.receipt = fetch_on(*conn, id, company_id);
  d.vat_lines = vat_lines_on(*conn, id);
  auto st = conn->prepare(kSelectLinks);
  st.bind(1, id);
  while (st.step()) d.invoice_links.push_back(read_link(st));
  return d;
}

std::vector<FiscalReceipt> list_fiscal_receipts(Pool& pool, const std::string& company_id,
                                                const std::optional<std::string>& date_from,
                                                const std::optional<std::string>& date_to) {
  auto bound = [](std::string_view label, const std::optional<std::string>& value) {
    std::optional<std::string> out;
    if (value && !util::trim(*value).empty()) out = db_fiscal_receipts_checked_date(label, *value);
    return out;
  };
  const auto from = bound("Data de început", date_from);
  const auto to = bound("Data de sfârșit", date_to);
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbFiscalReceiptsSelectList);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  std::vector<FiscalReceipt> out;
  while (st.step()) out.push_back(db_fiscal_receipts_read_receipt(st));
  return out;
}

FiscalReceipt create_fiscal_receipt(Pool& pool, const std::string& company_id,
                                    const FiscalReceiptInput& input) {
  const std::string date = db_fiscal_receipts_checked_date("Data raportului Z", input.report_date);
  const Header h = checked_header(input, date);
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbFiscalReceiptsInsert);
  st.bind(1, id).bind(2, company_id);
  db_fiscal_receipts_bind_header(st, input, h);
  st.bind(13, util::unix_seconds_now());
  st.exec();
  return fetch_on(*conn, id, company_id);
}

FiscalReceipt update_fiscal_receipt(Pool& pool, const std::string& id,
                                    const std::string& company_id,
                                    const FiscalReceiptInput& input) {
  const std::string date = db_fiscal_receipts_checked_date("Data raportului Z", input.report_date);
  auto conn = pool.acquire();
  {
    Transaction tx(*conn);
    require_status(*conn, id, company_id, "DRAFT", kNotDraftUpdate);
    const Header h = checked_header(input, date);
    auto st = conn->prepare(kDbFiscalReceiptsUpdate);
    st.bind(1, id).bind(2, company_id);
    db_fiscal_receipts_bind_header(st, input, h);
    if (st.exec() != 1) throw AppError::validation(std::string(kNotDraftUpdate));
    tx.commit();
  }
  return fetch_on(*conn, id, company_id);
}

void delete_fiscal_receipt(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const FiscalReceipt r = fetch_on(*conn, id, company_id);
  if (r.status == "POSTED") throw AppError::validation(std::string(kPostedDelete));
  conn->prepare(kDbFiscalReceiptsDelete).bind(1, id).bind(2, company_id).exec();
  tx.commit();
}

std::vector<FiscalReceiptVatLine> set_fiscal_receipt_vat_lines(
    Pool& pool, const std::string& receipt_id, const std::string& company_id,
    const std::vector<VatLineInput>& lines) {
  auto conn = pool.acquire();
  const FiscalReceipt before = fetch_on(*conn, receipt_id, company_id);
  Decimal sum;
  for (const auto& line : lines) {
    sum = db_fiscal_receipts_add(
        sum, db_fiscal_receipts_add(db_fiscal_receipts_checked_amount("Bază", line.baza),
                                    db_fiscal_receipts_checked_amount("TVA", line.tva)));
  }
  // The stored total was checked on input; an older unreadable one counts as zero.
  const Decimal total = Decimal::parse(util::trim(before.total)).value_or(Decimal());
  if (!within_half_ban(total, sum)) db_fiscal_receipts_refuse(kVatSum, fixed2(sum), fixed2(total));
  {
    Transaction tx(*conn);
    require_status(*conn, receipt_id, company_id, "DRAFT", kVatNotDraft);
    std::vector<std::string> active;
    {
      auto st = conn->prepare(kActiveRates);
      while (st.step()) active.push_back(normalize_vat_rate(st.text(0)));
    }
    for (const auto& line : lines) {
      const std::string key = normalize_vat_rate(line.rate);
      if (std::find(active.begin(), active.end(), key) == active.end()) {
        db_fiscal_receipts_refuse(kRateInactive, line.rate);
      }
    }
    conn->prepare(kDeleteVatLines).bind(1, receipt_id).exec();
    auto st = conn->prepare(kInsertVatLine);
    for (const auto& line : lines) {
      st.reset();
      st.bind(1, util::uuid_v7())
          .bind(2, receipt_id)
          .bind(3, line.vat_category ? util::trim(*line.vat_category) : std::string("S"))
          .bind(4, normalize_vat_rate(line.rate))
          .bind(5, util::trim(line.baza))
          .bind(6, util::trim(line.tva))
          .exec();
    }
    tx.commit();
  }
  return vat_lines_on(*conn, receipt_id);
}

FiscalReceiptInvoiceLink add_fiscal_receipt_invoice_link(Pool& pool, const std::string& receipt_id,
                                                         const std::string& company_id,
                                                         const InvoiceLinkInput& input) {
  auto conn = pool.acquire();
  if (fetch_on(*conn, receipt_id, company_id).status != "DRAFT") {
    throw AppError::validation(std::string(kLinkAddNotDraft));
  }
  if (input.pay_means != "CASH" && input.pay_means != "CARD")
    db_fiscal_receipts_refuse(kPayMeans, input.pay_means);
  {
    auto st = conn->prepare(kDbFiscalReceiptsInvoiceOfCompany);
    st.bind(1, input.invoice_id).bind(2, company_id);
    if (!st.step()) throw AppError::validation(std::string(kDbFiscalReceiptsForeignInvoice));
  }
  db_fiscal_receipts_checked_amount("Sumă factură", input.amount);
  const std::string id = util::uuid_v7();
  {
    Transaction tx(*conn);
    require_status(*conn, receipt_id, company_id, "DRAFT", kLinkAddNotDraft);
    conn->prepare(kInsertLink)
        .bind(1, id)
        .bind(2, receipt_id)
        .bind(3, input.invoice_id)
        .bind(4, util::trim(input.amount))
        .bind(5, input.pay_means)
        .exec();
    tx.commit();
  }
  auto st = conn->prepare(kSelectLink);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return read_link(st);
}

void remove_fiscal_receipt_invoice_link(Pool& pool, const std::string& link_id,
                                        const std::string& receipt_id,
                                        const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  require_status(*conn, receipt_id, company_id, "DRAFT", kLinkRemoveNotDraft);
  conn->prepare(kDeleteLink).bind(1, link_id).bind(2, receipt_id).exec();
  tx.commit();
}

FiscalReceipt set_fiscal_receipt_status(Pool& pool, const std::string& id,
                                        const std::string& company_id, const std::string& status) {
  auto conn = pool.acquire();
  const FiscalReceipt before = fetch_on(*conn, id, company_id);
  const std::string& from = before.status;
  const bool posting = from == "DRAFT" && status == "POSTED";
  const bool reversal = from == "POSTED" && status == "STORNAT";
  const bool reopening = from == "STORNAT" && status == "DRAFT";
  if (!posting && !reversal && !reopening)
    db_fiscal_receipts_refuse(kDbFiscalReceiptsTransition, from, status);
  {
    Transaction tx(*conn);
    // Re-read inside the transaction: the move was chosen on the status read above.
    const FiscalReceipt r = fetch_on(*conn, id, company_id);
    if (r.status != from) db_fiscal_receipts_refuse(kChanged, from, r.status);
    if (posting) db_fiscal_receipts_post(*conn, id, company_id);
    if (reversal) reverse(*conn, r);
    if (reopening) move_status(*conn, id, company_id, "STORNAT", "DRAFT");
    tx.commit();
  }
  return fetch_on(*conn, id, company_id);
}

FiscalReceipt settle_fiscal_receipt_pos(Pool& pool, const std::string& id,
                                        const std::string& company_id,
                                        const std::optional<std::string>& commission_text) {
  auto conn = pool.acquire();
  if (fetch_on(*conn, id, company_id).status != "POSTED") {
    throw AppError::validation(std::string(kSettleNotPosted));
  }
  Decimal commission;
  if (commission_text && !util::trim(*commission_text).empty()) {
    commission = db_fiscal_receipts_checked_amount("Comision", *commission_text);
  }
  {
    // The status is read again under the write lock, so no settlement outlives a reversal.
    Transaction tx(*conn);
    const FiscalReceipt r = require_status(*conn, id, company_id, "POSTED", kSettleNotPosted);
    if (!has_period(r.report_date)) throw AppError::validation(std::string(kSettleBadDate));
    refuse_locked_booking(*conn, company_id, r.report_date, kSettleLocked, Booking::kVat);
    const Decimal card = parse_gl_money(r.card);
    if (card.is_zero()) return fetch_on(*conn, id, company_id);
    refuse_locked_source(*conn, company_id, "FISCAL_RECEIPT_SETTLE", id, kSettleLocked);

    GlBuiltNote note;
    note.header = {util::uuid_v7(),
                   company_id,
                   "BANCA",
                   "PAYMENT",
                   fmt::format("POS-Z{}/{}", r.nr_z, r.serie_casa),
                   r.report_date,
                   "FISCAL_RECEIPT_SETTLE",
                   id,
                   fmt::format("Decontare POS Z{}/{}/{}", r.nr_z, r.serie_casa, r.report_date),
                   std::nullopt,
                   std::nullopt};
    note.lines.push_back(make_gl_line(1, "5121", card, 0));
    note.lines.push_back(make_gl_line(2, "5125", 0, card));
    if (!commission.is_zero()) {
      note.lines.push_back(make_gl_line(3, "627", commission, 0));
      note.lines.push_back(make_gl_line(4, "5121", 0, commission));
    }
    replace_gl_note(*conn, note);
    tx.commit();
  }
  return fetch_on(*conn, id, company_id);
}

}  // namespace tovanel::db
