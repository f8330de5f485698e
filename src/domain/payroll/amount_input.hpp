#pragma once
// Amounts the user types into the payroll forms.

#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::domain {

// A non-negative plain decimal with the decimals typed ("0100.50" is 100.50), white space
// around it ignored. Validation naming `label` for scientific notation, text that is no
// decimal (the empty text included) and a negative number.
util::Decimal parse_salary_amount(std::string_view label, std::string_view value);

}  // namespace tovanel::domain
