#pragma once
// The year-to-date figures the two indicators measure: intra-EU flows of goods for the
// Intrastat threshold, and the monthly turnover for the cash-VAT ceiling. Read-only;
// unreadable amounts and foreign documents without a usable rate are refused naming the
// document.

#include <map>
#include <string>
#include <string_view>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct IntrastatFlows {
  util::Decimal dispatches;  // lei, unrounded
  util::Decimal arrivals;
};

// Both bounds inclusive, YYYY-MM-DD.
IntrastatFlows sum_intrastat_flows(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to);

// Net turnover of issued invoices per month (YYYY-MM), in lei.
std::map<std::string, util::Decimal> monthly_turnover(Pool& pool, std::string_view company_id,
                                                      std::string_view from, std::string_view to);

// "monthly" or "quarterly": how often the company files its VAT return.
std::string vat_period_of(Pool& pool, std::string_view company_id);

}  // namespace tovanel::db
