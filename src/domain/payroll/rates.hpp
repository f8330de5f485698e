#pragma once
// The legal parameters of salary taxation, one row per run of months they apply to.
//
// Every caller that computes a salary takes its row from here: the simulator, the month's
// computation, its posting and the D112 declaration therefore use the same figures. A month
// past the built-in table takes the figures an administrator typed for it from the law (kept
// in the data file, each with its source); a month with neither has no row, and the
// simulator, the month's computation and the declaration refuse it alike
// (require_payroll_rates), naming the screen where the figures are typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool_fwd.hpp"
#include "util/decimal.hpp"

namespace tovanel::domain {

// Fixed by law for every month of the table.
inline const util::Decimal kCasRate = util::Decimal::from_scaled(25, 2);
inline const util::Decimal kCassRate = util::Decimal::from_scaled(10, 2);
inline const util::Decimal kIncomeTaxRate = util::Decimal::from_scaled(10, 2);
inline const util::Decimal kCamRate = util::Decimal::from_scaled(225, 4);

struct PayrollRates {
  std::string first_month;                // YYYY-MM, inclusive
  std::string last_month;                 // YYYY-MM, inclusive
  util::Decimal min_wage;                 // minimum gross wage, whole lei
  util::Decimal carve_out;                // non-taxable amount of the minimum wage
  util::Decimal carve_out_gross_ceiling;  // highest gross that still receives it
  bool typed = false;                     // typed by an administrator, not built in
};

// The built-in rows, oldest first.
const std::vector<PayrollRates>& built_in_payroll_rates();

// The row of year/month, nullopt when the table has none (month outside 1..12 included).
std::optional<PayrollRates> payroll_rates(std::int32_t year, std::uint32_t month);

// The row of a month, or Validation naming the month as YYYY-MM when the table lacks it.
PayrollRates require_payroll_rates(std::int32_t year, std::uint32_t month);

// As above, a month past the built-in table taking the figures typed for it in the file.
std::optional<PayrollRates> payroll_rates(db::Pool& pool, std::int32_t year, std::uint32_t month);
PayrollRates require_payroll_rates(db::Pool& pool, std::int32_t year, std::uint32_t month);

// The row nearest to a month the table lacks (the first row before the table, the last
// after it) and the month whose values it gives, as YYYY-MM.
struct NearestRates {
  PayrollRates rates;
  std::string month_used;
};
NearestRates nearest_payroll_rates(std::int32_t year, std::uint32_t month);

// A full-time contract ("N") paid below the minimum gross wage of a month: that wage and the
// month whose row gave it (the nearest row for a month past the table). Nothing for a
// part-time contract, whose minimum is owed as a contribution base instead.
struct MinWageShortfall {
  util::Decimal min_wage;
  std::string month;
};
std::optional<MinWageShortfall> min_wage_shortfall(std::string_view tip_contract,
                                                   const util::Decimal& gross, std::int32_t year,
                                                   std::uint32_t month);
// As above, a month past the built-in table measured by the minimum typed for it in the file.
std::optional<MinWageShortfall> min_wage_shortfall(db::Pool& pool, std::string_view tip_contract,
                                                   const util::Decimal& gross, std::int32_t year,
                                                   std::uint32_t month);
// Against a month's own row, already looked up.
std::optional<MinWageShortfall> min_wage_shortfall(std::string_view tip_contract,
                                                   const util::Decimal& gross,
                                                   const PayrollRates& rates, std::string month);

// "YYYY-MM" of year and month.
std::string month_key(std::int32_t year, std::uint32_t month);

}  // namespace tovanel::domain
