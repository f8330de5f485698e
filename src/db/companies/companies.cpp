#include "db/companies/companies.hpp"

#include <cmath>

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kCuiFormat =
    "CUI invalid: '{}'. Format așteptat: 2-10 cifre, cu sau fără prefix RO.";
constexpr const char* kCuiCheckDigit = "CUI invalid (cifra de control nu corespunde).";

#define TOVANEL_COMPANY_COLUMNS                                                             \
  "SELECT id, cui, legal_name, trade_name, registry_number, vat_payer, cash_vat, address, " \
  "city, county, postal_code, country, email, phone, iban, bank_name, is_active, "          \
  "spv_enabled, tax_regime, invoice_series, last_invoice_number, logo_path, created_at, "   \
  "updated_at, vat_period, contact_person FROM companies "

constexpr const char* kDbCompaniesSelectById = TOVANEL_COMPANY_COLUMNS "WHERE id = ?1";
constexpr const char* kSelectAll = TOVANEL_COMPANY_COLUMNS "ORDER BY created_at, id";
constexpr const char* kSelectActive =
    TOVANEL_COMPANY_COLUMNS "WHERE is_active = 1 ORDER BY legal_name ASC";
#undef TOVANEL_COMPANY_COLUMNS

constexpr const char* kDbCompaniesInsert =
    "INSERT INTO companies (id, cui, legal_name, trade_name, registry_number, vat_payer, "
    "address, city, county, postal_code, country, email, phone, iban, bank_name, "
    "invoice_series, tax_regime, created_at, updated_at, contact_person) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?18, "
    "?19)";

constexpr const char* kReactivate =
    "UPDATE companies SET legal_name = ?2, trade_name = ?3, registry_number = ?4, vat_payer = ?5, "
    "address = ?6, city = ?7, county = ?8, postal_code = ?9, country = ?10, email = ?11, "
    "phone = ?12, iban = ?13, bank_name = ?14, invoice_series = ?15, tax_regime = ?16, "
    "is_active = 1, updated_at = ?17, contact_person = ?18 WHERE id = ?1";

constexpr const char* kWrite =
    "UPDATE companies SET legal_name = ?2, trade_name = ?3, registry_number = ?4, vat_payer = ?5, "
    "cash_vat = ?6, address = ?7, city = ?8, county = ?9, postal_code = ?10, country = ?11, "
    "email = ?12, phone = ?13, iban = ?14, bank_name = ?15, is_active = ?16, spv_enabled = ?17, "
    "tax_regime = ?18, invoice_series = ?19, logo_path = ?20, updated_at = ?21, vat_period = ?22, "
    "contact_person = ?23 WHERE id = ?1";

constexpr const char* kDeactivate =
    "UPDATE companies SET is_active = 0, updated_at = ?2 WHERE id = ?1";

constexpr const char* kSetLastInvoiceNumber =
    "UPDATE companies SET last_invoice_number = ?2 WHERE id = ?1";
constexpr const char* kDbCompaniesCountInvoices =
    "SELECT COUNT(*) FROM invoices WHERE company_id = ?1";

constexpr const char* kVatStatus = "SELECT vat_payer, vat_payer_since FROM companies WHERE id = ?1";
constexpr const char* kSetVatPayerSince = "UPDATE companies SET vat_payer_since = ?2 WHERE id = ?1";

constexpr const char* kLastInvoiceNumber =
    "SELECT last_invoice_number FROM companies WHERE id = ?1";

constexpr const char* kInvoiceTurnover =
    "SELECT COALESCE(SUM(CAST(subtotal_amount AS REAL) * COALESCE(exchange_rate, 1.0)), 0.0) "
    "FROM invoices WHERE company_id = ?1 AND status = 'VALIDATED' AND storno_of_invoice_id IS NULL "
    "AND issue_date >= ?2 AND issue_date <= ?3";

constexpr const char* kInvoiceTurnoverWithStorned =
    "SELECT COALESCE(SUM(CAST(subtotal_amount AS REAL) * COALESCE(exchange_rate, 1.0)), 0.0) "
    "FROM invoices WHERE company_id = ?1 AND status IN ('VALIDATED','STORNED') "
    "AND issue_date >= ?2 AND issue_date <= ?3";

Company read_company(const Statement& st) {
  Company c;
  c.id = st.text(0);
  c.cui = st.text(1);
  c.legal_name = st.text(2);
  c.trade_name = st.optional_text(3);
  c.registry_number = st.optional_text(4);
  c.vat_payer = flag(st, 5, "vat_payer");
  c.cash_vat = flag(st, 6, "cash_vat");
  c.address = st.text(7);
  c.city = st.text(8);
  c.county = st.text(9);
  c.postal_code = st.optional_text(10);
  c.country = st.text(11);
  c.email = st.optional_text(12);
  c.phone = st.optional_text(13);
  c.iban = st.optional_text(14);
  c.bank_name = st.optional_text(15);
  c.is_active = flag(st, 16, "is_active");
  c.spv_enabled = flag(st, 17, "spv_enabled");
  c.tax_regime = st.text(18);
  c.invoice_series = st.text(19);
  c.last_invoice_number = int64(st, 20, "last_invoice_number");
  c.logo_path = st.optional_text(21);
  c.created_at = int64(st, 22, "created_at");
  c.updated_at = int64(st, 23, "updated_at");
  c.vat_period = st.text(24);
  c.contact_person = st.optional_text(25);
  return c;
}

}  // namespace

void validate_company_cui(std::string_view cui) {
  switch (util::check_cui(cui)) {
    case util::CuiCheck::Valid:
      return;
    case util::CuiCheck::BadForm:
      throw AppError::validation(fmt::format(kCuiFormat, cui));
    case util::CuiCheck::BadCheckDigit:
      throw AppError::validation(kCuiCheckDigit);
  }
}

Company fetch_company(Pool& pool, std::string_view id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbCompaniesSelectById);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return read_company(st);
}

std::vector<Company> fetch_companies(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectActive);
  std::vector<Company> out;
  while (st.step()) out.push_back(read_company(st));
  return out;
}

std::optional<Company> find_company_by_cui(Pool& pool, std::string_view cui) {
  const std::string key = util::normalize_cui(cui);
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectAll);
  std::optional<Company> found;
  while (st.step()) {
    if (util::normalize_cui(st.text(1)) != key) continue;
    Company c = read_company(st);
    // An active company wins over a soft-deleted one with the same code.
    if (!found || (c.is_active && !found->is_active)) found = std::move(c);
  }
  return found;
}

void set_last_invoice_number(Pool& pool, std::string_view id, std::int64_t value) {
  auto conn = pool.acquire();
  conn->prepare(kSetLastInvoiceNumber).bind(1, id).bind(2, value).exec();
}

bool vat_status_on(bool vat_payer, const std::optional<std::string>& since, std::string_view date) {
  if (!since || util::trim(*since).empty()) return vat_payer;
  return date.substr(0, 10) >= std::string_view(util::trim(*since)).substr(0, 10) ? vat_payer
                                                                                  : !vat_payer;
}

bool vat_payer_on(Pool& pool, std::string_view id, std::string_view date) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kVatStatus);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return vat_status_on(st.int64(0) != 0, st.optional_text(1), date);
}

void set_vat_payer_since(Pool& pool, std::string_view id, std::string_view date) {
  auto conn = pool.acquire();
  conn->prepare(kSetVatPayerSince).bind(1, id).bind(2, date).exec();
}

std::int64_t count_company_invoices(Pool& pool, std::string_view id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbCompaniesCountInvoices);
  st.bind(1, id);
  st.step();
  return st.int64(0);
}

void insert_company(Pool& pool, std::string_view id, std::string_view cui, const CompanyFields& f,
                    std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kDbCompaniesInsert)
      .bind(1, id)
      .bind(2, cui)
      .bind(3, f.legal_name)
      .bind(4, f.trade_name)
      .bind(5, f.registry_number)
      .bind(6, f.vat_payer)
      .bind(7, f.address)
      .bind(8, f.city)
      .bind(9, f.county)
      .bind(10, f.postal_code)
      .bind(11, f.country)
      .bind(12, f.email)
      .bind(13, f.phone)
      .bind(14, f.iban)
      .bind(15, f.bank_name)
      .bind(16, f.invoice_series)
      .bind(17, f.tax_regime)
      .bind(18, now)
      .bind(19, f.contact_person)
      .exec();
}

void reactivate_company(Pool& pool, std::string_view id, const CompanyFields& f, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kReactivate)
      .bind(1, id)
      .bind(2, f.legal_name)
      .bind(3, f.trade_name)
      .bind(4, f.registry_number)
      .bind(5, f.vat_payer)
      .bind(6, f.address)
      .bind(7, f.city)
      .bind(8, f.county)
      .bind(9, f.postal_code)
      .bind(10, f.country)
      .bind(11, f.email)
      .bind(12, f.phone)
      .bind(13, f.iban)
      .bind(14, f.bank_name)
      .bind(15, f.invoice_series)
      .bind(16, f.tax_regime)
      .bind(17, now)
      .bind(18, f.contact_person)
      .exec();
}

void write_company(Pool& pool, const Company& c, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kWrite)
      .bind(1, c.id)
      .bind(2, c.legal_name)
      .bind(3, c.trade_name)
      .bind(4, c.registry_number)
      .bind(5, c.vat_payer)
      .bind(6, c.cash_vat)
      .bind(7, c.address)
      .bind(8, c.city)
      .bind(9, c.county)
      .bind(10, c.postal_code)
      .bind(11, c.country)
      .bind(12, c.email)
      .bind(13, c.phone)
      .bind(14, c.iban)
      .bind(15, c.bank_name)
      .bind(16, c.is_active)
      .bind(17, c.spv_enabled)
      .bind(18, c.tax_regime)
      .bind(19, c.invoice_series)
      .bind(20, c.logo_path)
      .bind(21, now)
      .bind(22, c.vat_period)
      .bind(23, c.contact_person)
      .exec();
}

bool deactivate_company(Pool& pool, std::string_view id, std::int64_t now) {
  auto conn = pool.acquire();
  return conn->prepare(kDeactivate).bind(1, id).bind(2, now).exec() > 0;
}

std::optional<std::int64_t> last_invoice_number(Pool& pool, std::string_view id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kLastInvoiceNumber);
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return int64(st, 0, "last_invoice_number");
}

util::Decimal decimal_from_sum(double value) {
  return util::Decimal::from_double(value).value_or(util::Decimal());
}

double sum_invoice_turnover(Pool& pool, std::string_view company_id, std::string_view first_day,
                            std::string_view last_day, bool with_storned) {
  auto conn = pool.acquire();
  auto st = conn->prepare(with_storned ? kInvoiceTurnoverWithStorned : kInvoiceTurnover);
  st.bind(1, company_id).bind(2, first_day).bind(3, last_day);
  st.step();
  return st.real(0);
}

}  // namespace tovanel::db
