#pragma once
// The payroll figures an administrator typed for a month the built-in table lacks, each with
// its legal source. One row per month; a month a payroll was already run for keeps its row.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct TypedPayrollRates {
  std::string month;  // YYYY-MM
  std::string min_wage;
  std::string min_wage_source;
  std::string carve_out;
  std::string carve_out_source;
  std::string carve_out_gross_ceiling;
  std::string carve_out_gross_ceiling_source;
  std::string typed_by;
  std::int64_t typed_at = 0;
};

std::optional<TypedPayrollRates> typed_payroll_rates(Pool& pool, const std::string& month);
// Month order.
std::vector<TypedPayrollRates> list_typed_payroll_rates(Pool& pool);
// Stores or replaces the row of its month in one write transaction; false, and nothing
// written, when any company already ran the payroll of that month.
bool store_typed_payroll_rates(Pool& pool, const TypedPayrollRates& rates);

}  // namespace tovanel::db
