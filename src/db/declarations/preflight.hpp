#pragma once
// What the declaration preflight reads: the company's header, the tax identifiers of the
// period's partners and the counts of documents likely to make a return wrong. Read-only;
// SQL failures are Database errors unless a function says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct PreflightCompany {
  std::string cui, legal_name, address;
  bool vat_payer = true;
  std::string phone, contact_person;
  std::string vat_period = "monthly";  // "monthly" or "quarterly"
};

std::optional<PreflightCompany> preflight_company(Pool& pool, std::string_view company_id);
// Distinct tax identifiers of the period's Romanian customers (counted invoices).
std::vector<std::string> period_customer_cuis(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to);
// Distinct issuer identifiers of the period's received invoices that are not REJECTED.
std::vector<std::string> period_supplier_cuis(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to);

// The received invoices of the period (series and number, "de la", the supplier's name) with
// a domestic reverse-charge line whose art. 331 category was never given.
std::vector<std::string> purchases_without_art331(Pool& pool, std::string_view company_id,
                                                  std::string_view from, std::string_view to);

// These counts answer 0 when their statement fails: the preflight only advises.
std::int64_t count_unparsed_received(Pool& pool, std::string_view company_id, std::string_view from,
                                     std::string_view to);
std::int64_t count_old_rate_sales(Pool& pool, std::string_view company_id, std::string_view from,
                                  std::string_view to);
std::int64_t count_old_rate_purchases(Pool& pool, std::string_view company_id,
                                      std::string_view from, std::string_view to);
std::int64_t count_period_issued(Pool& pool, std::string_view company_id, std::string_view from,
                                 std::string_view to);
std::int64_t count_period_received(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to);

// The month (YYYY-MM) of the first taxable intra-community acquisition of goods between the
// two days; nothing when there is none or the statement fails (the preflight only advises).
std::optional<std::string> first_eu_goods_acquisition_month(Pool& pool, std::string_view company_id,
                                                            std::string_view from,
                                                            std::string_view to);

// Stornoed invoices of the period whose credit note is still a DRAFT and none counts.
std::int64_t count_storno_draft(Pool& pool, std::string_view company_id, std::string_view from,
                                std::string_view to);

}  // namespace tovanel::db
