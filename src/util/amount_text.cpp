#include "util/amount_text.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::util {
namespace {

constexpr std::string_view kAmountTextTooLarge =
    "Valori prea mari pe linia {} ('{}') — suma depășește domeniul de calcul.";

bool amount_text_is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

AmountText read_amount_text(std::string_view raw) {
  const std::string text = trim(raw);
  std::string_view s = text;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t int_begin = i;
  while (i < s.size() && amount_text_is_digit(s[i])) ++i;
  const std::size_t int_digits = i - int_begin;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < s.size() && amount_text_is_digit(s[i])) ++i;
    frac_digits = i - frac_begin;
    if (frac_digits == 0) return {Decimal(), AmountTextFault::NotDecimal};
  }
  if (int_digits == 0 || i != s.size()) return {Decimal(), AmountTextFault::NotDecimal};
  const auto value = Decimal::parse(s);
  // Decimal::parse rounds away digits it cannot keep; an amount must arrive whole.
  if (!value || value->scale() != frac_digits) return {Decimal(), AmountTextFault::TooLarge};
  return {*value, AmountTextFault::None};
}

std::optional<Decimal> parse_amount_text(std::string_view text) {
  auto read = read_amount_text(text);
  if (!read.ok()) return std::nullopt;
  return read.value;
}

std::optional<Decimal> amount_of_double(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return Decimal::from_double(value);
}

std::string too_large_text(std::size_t line, std::string_view name) {
  return fmt::format(fmt::runtime(kAmountTextTooLarge), line, name);
}

void refuse_too_large(std::size_t line, std::string_view name) {
  throw AppError::validation(too_large_text(line, name));
}

std::string ro_amount_text(const Decimal& d) {
  std::string text = d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(whole[i]);
  }
  out += "," + text.substr(point + 1);
  return negative ? "-" + out : out;
}

}  // namespace tovanel::util
