#include "domain/payroll/rates.hpp"

#include <fmt/format.h>

#include "db/payroll/rates_typed.hpp"
#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kMonthNotTabulated =
    "Parametrii salariali (salariul minim, suma netaxabilă) nu sunt tabelați pentru luna {}. "
    "Un administrator îi poate introduce, cu sursa legală a fiecăruia, în Setări › Parametri "
    "salariali.";

using util::Decimal;

// 2025: HG 1506/2024 and OUG 156/2024. 2026: the first half keeps the 2025 values; from
// July the new minimum wage with a smaller non-taxable amount and a higher ceiling.
const std::vector<PayrollRates> kRatesTable = {
    {"2025-01", "2025-12", Decimal(4050), Decimal(300), Decimal(4300)},
    {"2026-01", "2026-06", Decimal(4050), Decimal(300), Decimal(4300)},
    {"2026-07", "2026-12", Decimal(4325), Decimal(200), Decimal(4600)},
};

[[noreturn]] void refuse_month(std::int32_t year, std::uint32_t month) {
  throw AppError::validation(fmt::format(fmt::runtime(kMonthNotTabulated), month_key(year, month)));
}

}  // namespace

const std::vector<PayrollRates>& built_in_payroll_rates() { return kRatesTable; }

std::string month_key(std::int32_t year, std::uint32_t month) {
  return fmt::format("{:04}-{:02}", year, month);
}

std::optional<PayrollRates> payroll_rates(std::int32_t year, std::uint32_t month) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  const std::string key = month_key(year, month);
  for (const auto& row : kRatesTable) {
    if (key >= row.first_month && key <= row.last_month) return row;
  }
  return std::nullopt;
}

PayrollRates require_payroll_rates(std::int32_t year, std::uint32_t month) {
  if (auto row = payroll_rates(year, month)) return *row;
  refuse_month(year, month);
}

std::optional<PayrollRates> payroll_rates(db::Pool& pool, std::int32_t year, std::uint32_t month) {
  if (auto row = payroll_rates(year, month)) return row;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  const std::string key = month_key(year, month);
  const auto typed = db::typed_payroll_rates(pool, key);
  if (!typed) return std::nullopt;
  const auto min_wage = Decimal::parse(typed->min_wage);
  const auto carve_out = Decimal::parse(typed->carve_out);
  const auto ceiling = Decimal::parse(typed->carve_out_gross_ceiling);
  // The figures were checked when typed; a row changed outside the program gives no figure.
  if (!min_wage || !carve_out || !ceiling) return std::nullopt;
  return PayrollRates{key, key, *min_wage, *carve_out, *ceiling, true};
}

PayrollRates require_payroll_rates(db::Pool& pool, std::int32_t year, std::uint32_t month) {
  if (auto row = payroll_rates(pool, year, month)) return *row;
  refuse_month(year, month);
}

NearestRates nearest_payroll_rates(std::int32_t year, std::uint32_t month) {
  if (auto row = payroll_rates(year, month)) return {*row, month_key(year, month)};
  const std::string key = month_key(year, month);
  if (key < kRatesTable.front().first_month) {
    return {kRatesTable.front(), kRatesTable.front().first_month};
  }
  return {kRatesTable.back(), kRatesTable.back().last_month};
}

std::optional<MinWageShortfall> min_wage_shortfall(std::string_view tip_contract,
                                                   const Decimal& gross, const PayrollRates& rates,
                                                   std::string month) {
  if (tip_contract != "N" || gross >= rates.min_wage) return std::nullopt;
  return MinWageShortfall{rates.min_wage, std::move(month)};
}

std::optional<MinWageShortfall> min_wage_shortfall(std::string_view tip_contract,
                                                   const Decimal& gross, std::int32_t year,
                                                   std::uint32_t month) {
  NearestRates row = nearest_payroll_rates(year, month);
  return min_wage_shortfall(tip_contract, gross, row.rates, std::move(row.month_used));
}

std::optional<MinWageShortfall> min_wage_shortfall(db::Pool& pool, std::string_view tip_contract,
                                                   const Decimal& gross, std::int32_t year,
                                                   std::uint32_t month) {
  if (auto typed = payroll_rates(pool, year, month))
    return min_wage_shortfall(tip_contract, gross, *typed, month_key(year, month));
  return min_wage_shortfall(tip_contract, gross, year, month);
}

}  // namespace tovanel::domain
