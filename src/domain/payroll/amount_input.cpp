#include "domain/payroll/amount_input.hpp"

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kScientific =
    "{} invalid — folosiți formatul 1234.56 (fără notație științifică).";
constexpr std::string_view kNotDecimal = "{} invalid — folosiți formatul 1234.56.";
constexpr std::string_view kAmountInputNegative = "{} nu poate fi negativ.";

}  // namespace

util::Decimal parse_salary_amount(std::string_view label, std::string_view value) {
  const std::string text = util::trim(value);
  if (text.find_first_of("eE") != std::string::npos) {
    throw AppError::validation(fmt::format(fmt::runtime(kScientific), label));
  }
  const auto number = util::Decimal::parse(text);
  if (!number) throw AppError::validation(fmt::format(fmt::runtime(kNotDecimal), label));
  if (number->is_negative()) {
    throw AppError::validation(fmt::format(fmt::runtime(kAmountInputNegative), label));
  }
  // "+5" and "007.50" come back as 5 and 7.50: the value with the decimals typed.
  return *number;
}

}  // namespace tovanel::domain
