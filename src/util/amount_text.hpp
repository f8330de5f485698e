#pragma once
// Amount text as commands receive it. The screens send the canonical decimal form
// ("1234.56", "-0.5"); anything else ("1.234,56", "1e3", "+5", ".5") would be read
// differently by different readers, so it is refused rather than guessed at.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::util {

enum class AmountTextFault {
  None,
  NotDecimal,  // not the canonical form
  TooLarge,    // canonical, but more digits than the decimal type holds exactly
};

struct AmountText {
  Decimal value;
  AmountTextFault fault = AmountTextFault::None;
  bool ok() const { return fault == AmountTextFault::None; }
};

// An optional '-', digits, and optionally a point followed by digits; white space around
// the text is ignored. A value that would lose digits on the way in is TooLarge.
AmountText read_amount_text(std::string_view text);

// The value of canonical amount text, nullopt for either fault.
std::optional<Decimal> parse_amount_text(std::string_view text);

// A double read from a JSON number as a decimal; nullopt for NaN, infinities and
// magnitudes the decimal type cannot hold (1e29, 1e308).
std::optional<Decimal> amount_of_double(double value);

// "Valori prea mari pe linia <line> ('<name>') — …", lines counted from 1.
std::string too_large_text(std::size_t line, std::string_view name);

// Validation "Valori prea mari pe linia <line> ('<name>') — …", lines counted from 1.
[[noreturn]] void refuse_too_large(std::size_t line, std::string_view name);

// An amount as a Romanian reader writes it: points between thousands, a decimal comma,
// two decimals ("4.961,00", "-1.505,70").
std::string ro_amount_text(const Decimal& d);

}  // namespace tovanel::util
