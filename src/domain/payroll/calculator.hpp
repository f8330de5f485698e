#pragma once
// The salary calculator: one gross salary to contributions, income tax, net pay and
// employer cost, with the month's personal deduction and non-taxable amount.
//
// Pure functions of their arguments and a row of the rate table (rates.hpp); nothing here
// reads the clock or the database, and nothing fails. Contributions and tax are rounded to
// whole lei (halves away from zero) once, where computed; sums of them are not rounded again.

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/payroll/rates.hpp"
#include "util/decimal.hpp"

namespace tovanel::domain {

struct PayrollInput {
  util::Decimal gross;
  util::Decimal personal_deduction;
  util::Decimal non_taxable;
};

struct PayrollResult {
  util::Decimal gross;
  util::Decimal cas;
  util::Decimal cass;
  util::Decimal personal_deduction;
  util::Decimal taxable_base;
  util::Decimal income_tax;
  util::Decimal net;
  util::Decimal cam;
  util::Decimal total_employer_cost;
  util::Decimal non_taxable;
};

// Whole lei, halves away from zero.
util::Decimal whole_lei(const util::Decimal& value);

// The calculator's text form: two decimals only when more were carried, zero as "0".
std::string calculator_text(const util::Decimal& value);

// The non-taxable amount of the minimum wage for one employee and month: only for an
// attested full-time ("N") employee whose base salary is the minimum wage, a positive gross
// and a gross not above the ceiling; at most the gross.
util::Decimal compute_carve_out(bool beneficiary, std::string_view contract_type,
                                const util::Decimal& base_salary, const util::Decimal& gross,
                                const PayrollRates& rates);

// The basic personal deduction of the legal table, whole lei: 20/25/30/35/45 % of the
// minimum wage for 0..4+ dependants up to the minimum wage, 0.5 points less for each
// started 50 lei above it, nothing above the minimum wage plus 2000 lei.
util::Decimal compute_personal_deduction(const util::Decimal& gross, std::uint32_t dependants,
                                         const PayrollRates& rates);

// The deduction, or 0 above the income cut-off (minimum wage + 2000) or when negative.
util::Decimal cap_personal_deduction(const util::Decimal& deduction, const util::Decimal& gross,
                                     const PayrollRates& rates);

// The capped basic deduction plus the children's supplement, which has no income cut-off.
util::Decimal total_personal_deduction(const util::Decimal& deduction,
                                       const util::Decimal& children_supplement,
                                       const util::Decimal& gross, const PayrollRates& rates);

PayrollResult compute_net_from_gross(const PayrollInput& input);

}  // namespace tovanel::domain
