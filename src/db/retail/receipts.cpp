#include "db/retail/receipts.hpp"

#include "core/kept_file.hpp"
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

constexpr std::string_view kDbReceiptsBadAmount = "Sumă invalidă — folosiți formatul 1234.56";
constexpr std::string_view kDbReceiptsNotPositive = "Suma trebuie să fie pozitivă.";
constexpr std::string_view kDbReceiptsAmountLabel = "Sumă";
constexpr std::string_view kDbReceiptsNoDate = "Data emiterii este obligatorie.";
constexpr std::string_view kNoPayer = "Specificați plătitorul (contact sau nume).";
constexpr std::string_view kDbReceiptsForeignContact = "Partenerul ales nu aparține companiei.";
constexpr std::string_view kDbReceiptsForeignInvoice = "Factura aleasă nu aparține companiei.";

#define RECEIPT_COLUMNS                                                                    \
  "id, company_id, series, number, contact_id, invoice_id, amount, currency, issue_date, " \
  "payer_name, notes, pdf_path, created_at"

constexpr const char* kDbReceiptsSelectOne =
    "SELECT " RECEIPT_COLUMNS " FROM receipts WHERE id = ?1";
constexpr const char* kDbReceiptsSelectCompany =
    "SELECT " RECEIPT_COLUMNS
    " FROM receipts WHERE company_id = ?1 ORDER BY created_at DESC, number DESC";
constexpr const char* kDbReceiptsContactOfCompany =
    "SELECT 1 FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbReceiptsInvoiceOfCompany =
    "SELECT 1 FROM invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbReceiptsAdvanceCounter =
    "INSERT INTO receipt_counters (company_id, series, last_number) VALUES (?1, ?2, 1) "
    "ON CONFLICT (company_id, series) DO UPDATE SET last_number = last_number + 1";
constexpr const char* kDbReceiptsReadCounter =
    "SELECT last_number FROM receipt_counters WHERE company_id = ?1 AND series = ?2";
constexpr const char* kDbReceiptsInsert =
    "INSERT INTO receipts (id, company_id, series, number, contact_id, invoice_id, amount, "
    "currency, issue_date, payer_name, notes, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kDbReceiptsDelete = "DELETE FROM receipts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSetPdfPath =
    "UPDATE receipts SET pdf_path = ?3 WHERE id = ?1 AND company_id = ?2";

Receipt db_receipts_read_receipt(const Statement& st) {
  Receipt r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.series = text(st, 2, "series");
  r.number = int64(st, 3, "number");
  r.contact_id = st.optional_text(4);
  r.invoice_id = st.optional_text(5);
  r.amount = text(st, 6, "amount");
  r.currency = text(st, 7, "currency");
  r.issue_date = text(st, 8, "issue_date");
  r.payer_name = st.optional_text(9);
  r.notes = st.optional_text(10);
  r.pdf_path = resolved_kept_text(st.optional_text(11));
  r.created_at = int64(st, 12, "created_at");
  return r;
}

Decimal db_receipts_checked_amount(const std::string& text) {
  const auto read = util::read_amount_text(text);
  if (read.fault == util::AmountTextFault::TooLarge)
    util::refuse_too_large(1, kDbReceiptsAmountLabel);
  if (!read.ok()) throw AppError::validation(std::string(kDbReceiptsBadAmount));
  const std::optional<Decimal> value = read.value;
  if (value->is_zero() || value->is_negative()) {
    throw AppError::validation(std::string(kDbReceiptsNotPositive));
  }
  return *value;
}

void require_of_company(Connection& conn, const char* sql, const std::optional<std::string>& id,
                        const std::string& company_id, std::string_view refusal) {
  if (!id) return;
  auto st = conn.prepare(sql);
  st.bind(1, *id).bind(2, company_id);
  if (!st.step()) throw AppError::validation(std::string(refusal));
}

}  // namespace

Receipt fetch_receipt(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbReceiptsSelectOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  Receipt r = db_receipts_read_receipt(st);
  if (r.company_id != company_id) throw AppError::not_found();
  return r;
}

std::vector<Receipt> list_receipts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbReceiptsSelectCompany);
  st.bind(1, company_id);
  std::vector<Receipt> out;
  while (st.step()) out.push_back(db_receipts_read_receipt(st));
  return out;
}

Receipt create_receipt(Pool& pool, const std::string& company_id, const ReceiptInput& input) {
  const Decimal amount = db_receipts_checked_amount(input.amount);
  const std::string issue_date = util::trim(input.issue_date);
  if (issue_date.empty()) throw AppError::validation(std::string(kDbReceiptsNoDate));
  const bool has_contact = input.contact_id && !input.contact_id->empty();
  const bool has_name = input.payer_name && !util::trim(*input.payer_name).empty();
  if (!has_contact && !has_name) throw AppError::validation(std::string(kNoPayer));

  const std::string id = util::uuid_v7();
  const std::string series = input.series.value_or("CH");
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    require_of_company(*conn, kDbReceiptsContactOfCompany, input.contact_id, company_id,
                       kDbReceiptsForeignContact);
    require_of_company(*conn, kDbReceiptsInvoiceOfCompany, input.invoice_id, company_id,
                       kDbReceiptsForeignInvoice);
    conn->prepare(kDbReceiptsAdvanceCounter).bind(1, company_id).bind(2, series).exec();
    std::int64_t number = 0;
    {
      auto st = conn->prepare(kDbReceiptsReadCounter);
      st.bind(1, company_id).bind(2, series);
      if (!st.step()) throw AppError::database("receipt counter missing after its advance");
      number = int64(st, 0, "last_number");
    }
    conn->prepare(kDbReceiptsInsert)
        .bind(1, id)
        .bind(2, company_id)
        .bind(3, series)
        .bind(4, number)
        .bind(5, input.contact_id)
        .bind(6, input.invoice_id)
        .bind(7, amount.to_string())
        .bind(8, input.currency.value_or("RON"))
        .bind(9, issue_date)
        .bind(10, input.payer_name)
        .bind(11, input.notes)
        .bind(12, util::unix_seconds_now())
        .exec();
    tx.commit();
  }
  return fetch_receipt(pool, id, company_id);
}

void delete_receipt(Pool& pool, const std::string& id, const std::string& company_id) {
  fetch_receipt(pool, id, company_id);
  auto conn = pool.acquire();
  if (conn->prepare(kDbReceiptsDelete).bind(1, id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
}

void set_receipt_pdf_path(Pool& pool, const std::string& id, const std::string& company_id,
                          const std::string& path) {
  auto conn = pool.acquire();
  conn->prepare(kSetPdfPath).bind(1, id).bind(2, company_id).bind(3, stored_kept_path(path)).exec();
}

}  // namespace tovanel::db
