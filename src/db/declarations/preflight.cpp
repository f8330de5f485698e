#include "db/declarations/preflight.hpp"

#include "db/gl/self_assessment.hpp"
#include "error/app_error.hpp"
#include "util/vat_category.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbPreflightCompany =
    "SELECT cui, legal_name, address, vat_payer, COALESCE(phone, ''), "
    "COALESCE(contact_person, ''), COALESCE(vat_period, 'monthly') FROM companies "
    "WHERE id = ?1 LIMIT 1";
constexpr const char* kCustomerCuis =
    "SELECT DISTINCT c.cui FROM contacts c JOIN invoices i ON i.contact_id = c.id WHERE "
    "i.company_id = ?1 AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND "
    "i.issue_date <= ?3 AND c.country = 'RO' AND c.cui IS NOT NULL AND TRIM(c.cui) != ''";
constexpr const char* kSupplierCuis =
    "SELECT DISTINCT issuer_cui FROM received_invoices WHERE company_id = ?1 AND issue_date >= "
    "?2 AND issue_date <= ?3 AND status != 'REJECTED' AND issuer_cui IS NOT NULL AND "
    "TRIM(issuer_cui) != ''";
// Domestic reverse-charge purchases whose category of goods was never given, by invoice.
constexpr const char* kWithoutArt331 =
    "SELECT DISTINCT ri.issuer_cui, COALESCE(ri.series || ' ', '') || COALESCE(ri.number, ri.id), "
    "ri.issuer_name, ri.issue_date, ri.id FROM received_invoice_vat_lines vl JOIN "
    "received_invoices "
    "ri ON ri.id = vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED' AND TRIM(vl.vat_category) = 'AE' AND "
    "(vl.art331_code IS NULL OR TRIM(vl.art331_code) = '') ORDER BY ri.issue_date, ri.id";
constexpr const char* kDbPreflightUnparsed =
    "SELECT COUNT(*) FROM received_invoices WHERE company_id = ?1 AND issue_date >= ?2 AND "
    "issue_date <= ?3 AND status != 'REJECTED' AND net_amount IS NULL";
constexpr const char* kOldSales =
    "SELECT COUNT(DISTINCT i.id) FROM invoice_line_items l JOIN invoices i ON i.id = "
    "l.invoice_id WHERE i.company_id = ?1 AND i.status IN ('VALIDATED','STORNED') AND "
    "i.issue_date >= ?2 AND i.issue_date <= ?3 AND l.vat_category = 'S' AND CAST(l.vat_rate AS "
    "REAL) IN (19.0, 5.0)";
constexpr const char* kOldPurchases =
    "SELECT COUNT(DISTINCT ri.id) FROM received_invoice_vat_lines vl JOIN received_invoices ri "
    "ON ri.id = vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.status != 'REJECTED' AND "
    "ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND vl.vat_category = 'S' AND "
    "CAST(vl.vat_rate AS REAL) IN (19.0, 9.0, 5.0)";
constexpr const char* kDbPreflightIssued =
    "SELECT COUNT(*) FROM invoices WHERE company_id = ?1 AND status IN ('VALIDATED','STORNED') "
    "AND issue_date >= ?2 AND issue_date <= ?3";
constexpr const char* kDbPreflightReceived =
    "SELECT COUNT(*) FROM received_invoices WHERE company_id = ?1 AND status != 'REJECTED' AND "
    "issue_date >= ?2 AND issue_date <= ?3";
// Lines that may be an intra-community acquisition, in date order; which ones are is the
// self-assessment's rule.
constexpr const char* kEuAcquisitionLines =
    "SELECT substr(ri.issue_date, 1, 7), vl.vat_category, COALESCE(ri.issuer_cui, ''), "
    "COALESCE(ri.intra_eu_kind, 'goods') FROM received_invoice_vat_lines vl JOIN "
    "received_invoices ri ON ri.id = vl.received_invoice_id WHERE ri.company_id = ?1 AND "
    "ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' AND "
    "vl.vat_category IN ('K', 'AE') AND CAST(vl.base_amount AS REAL) > 0 ORDER BY ri.issue_date";
constexpr const char* kDbPreflightStornoDraft =
    "SELECT COUNT(*) FROM invoices i WHERE i.company_id = ?1 AND i.status = 'STORNED' AND "
    "i.issue_date >= ?2 AND i.issue_date <= ?3 AND EXISTS ( SELECT 1 FROM invoices cn WHERE "
    "cn.storno_of_invoice_id = i.id AND cn.status = 'DRAFT') AND NOT EXISTS ( SELECT 1 FROM "
    "invoices cn2 WHERE cn2.storno_of_invoice_id = i.id AND cn2.status IN "
    "('VALIDATED','STORNED'))";

std::int64_t decl_preflight_count(Pool& pool, const char* sql, std::string_view company_id,
                                  std::string_view from, std::string_view to) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  return st.step() ? st.int64(0) : 0;
}

std::int64_t advisory_count(Pool& pool, const char* sql, std::string_view company_id,
                            std::string_view from, std::string_view to) {
  try {
    return decl_preflight_count(pool, sql, company_id, from, to);
  } catch (const AppError&) {
    return 0;
  }
}

std::vector<std::string> texts(Pool& pool, const char* sql, std::string_view company_id,
                               std::string_view from, std::string_view to) {
  std::vector<std::string> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace

std::optional<PreflightCompany> preflight_company(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbPreflightCompany);
  st.bind(1, company_id);
  if (!st.step()) return std::nullopt;
  return PreflightCompany{st.text(0), st.text(1), st.text(2), st.is_null(3) || st.int64(3) != 0,
                          st.text(4), st.text(5), st.text(6)};
}

std::optional<std::string> first_eu_goods_acquisition_month(Pool& pool, std::string_view company_id,
                                                            std::string_view from,
                                                            std::string_view to) {
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(kEuAcquisitionLines);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step())
      if (self_assessed_kind(st.text(1), st.text(2), st.text(3)) == SelfAssessedKind::EuGoods)
        return st.text(0);
  } catch (const AppError&) {
  }
  return std::nullopt;
}

std::vector<std::string> period_customer_cuis(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to) {
  return texts(pool, kCustomerCuis, company_id, from, to);
}
std::vector<std::string> period_supplier_cuis(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to) {
  return texts(pool, kSupplierCuis, company_id, from, to);
}
std::vector<std::string> purchases_without_art331(Pool& pool, std::string_view company_id,
                                                  std::string_view from, std::string_view to) {
  std::vector<std::string> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kWithoutArt331);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string cui = st.is_null(0) ? std::string() : st.text(0);
    if (util::foreign_vat_state(cui, "S")) continue;  // declared without a category of goods
    out.push_back(st.text(1) + " de la " + (st.is_null(2) ? cui : st.text(2)));
  }
  return out;
}
std::int64_t count_unparsed_received(Pool& pool, std::string_view company_id, std::string_view from,
                                     std::string_view to) {
  return advisory_count(pool, kDbPreflightUnparsed, company_id, from, to);
}
std::int64_t count_old_rate_sales(Pool& pool, std::string_view company_id, std::string_view from,
                                  std::string_view to) {
  return advisory_count(pool, kOldSales, company_id, from, to);
}
std::int64_t count_old_rate_purchases(Pool& pool, std::string_view company_id,
                                      std::string_view from, std::string_view to) {
  return advisory_count(pool, kOldPurchases, company_id, from, to);
}
std::int64_t count_period_issued(Pool& pool, std::string_view company_id, std::string_view from,
                                 std::string_view to) {
  return advisory_count(pool, kDbPreflightIssued, company_id, from, to);
}
std::int64_t count_period_received(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to) {
  return advisory_count(pool, kDbPreflightReceived, company_id, from, to);
}
std::int64_t count_storno_draft(Pool& pool, std::string_view company_id, std::string_view from,
                                std::string_view to) {
  return decl_preflight_count(pool, kDbPreflightStornoDraft, company_id, from, to);
}

}  // namespace tovanel::db
