#include "domain/payroll/calculator.hpp"

#include <algorithm>

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

Decimal calculator_not_negative(const Decimal& value) {
  return value.is_negative() ? Decimal() : value;
}

}  // namespace

Decimal whole_lei(const Decimal& value) {
  return value.round_dp(0, RoundingMode::HalfAwayFromZero);
}

std::string calculator_text(const Decimal& value) {
  const Decimal shown = value.round_dp(2, RoundingMode::HalfAwayFromZero);
  return shown.is_zero() ? std::string("0") : shown.to_string();
}

Decimal compute_carve_out(bool beneficiary, std::string_view contract_type,
                          const Decimal& base_salary, const Decimal& gross,
                          const PayrollRates& rates) {
  if (!beneficiary || contract_type != "N") return {};
  if (gross <= Decimal()) return {};
  if (base_salary != rates.min_wage) return {};
  if (gross > rates.carve_out_gross_ceiling) return {};
  return std::min(rates.carve_out, gross);
}

Decimal compute_personal_deduction(const Decimal& gross, std::uint32_t dependants,
                                   const PayrollRates& rates) {
  const Decimal g = calculator_not_negative(gross);
  const Decimal& mw = rates.min_wage;
  if (g > mw + 2000) return {};
  static constexpr std::int64_t kBase[] = {20, 25, 30, 35, 45};
  Decimal percent = kBase[std::min<std::uint32_t>(dependants, 4)];
  if (g > mw) {
    // Each started 50 lei above the minimum wage is one bracket of half a point.
    const Decimal brackets = ((g - mw) / 50).round_dp(0, RoundingMode::Ceiling);
    percent = calculator_not_negative(percent - brackets * Decimal::from_scaled(5, 1));
  }
  return whole_lei(calculator_not_negative(percent * mw / 100));
}

Decimal cap_personal_deduction(const Decimal& deduction, const Decimal& gross,
                               const PayrollRates& rates) {
  if (gross > rates.min_wage + 2000) return {};
  return calculator_not_negative(deduction);
}

Decimal total_personal_deduction(const Decimal& deduction, const Decimal& children_supplement,
                                 const Decimal& gross, const PayrollRates& rates) {
  return cap_personal_deduction(deduction, gross, rates) +
         calculator_not_negative(children_supplement);
}

PayrollResult compute_net_from_gross(const PayrollInput& input) {
  PayrollResult r;
  r.gross = calculator_not_negative(input.gross);
  r.non_taxable = std::min(calculator_not_negative(input.non_taxable), r.gross);
  const Decimal base = r.gross - r.non_taxable;
  r.cas = whole_lei(base * kCasRate);
  r.cass = whole_lei(base * kCassRate);
  // The limit leaves the non-taxable amount in: it is part of the pay the deduction meets.
  r.personal_deduction = std::min(calculator_not_negative(input.personal_deduction),
                                  calculator_not_negative(r.gross - r.cas - r.cass));
  r.taxable_base = calculator_not_negative(base - r.cas - r.cass - r.personal_deduction);
  r.income_tax = whole_lei(r.taxable_base * kIncomeTaxRate);
  r.net = r.gross - r.cas - r.cass - r.income_tax;
  r.cam = whole_lei(base * kCamRate);
  r.total_employer_cost = r.gross + r.cam;
  return r;
}

}  // namespace tovanel::domain
