#pragma once
// Exact decimal numbers for money, quantities and rates.
//
// A value is ±coefficient / 10^scale with a 96-bit unsigned coefficient and a scale of
// 0..28, so the range is ±79228162514264337593543950335. The scale is part of the value's
// text form: 100.50 keeps its two decimals, 15.0 its one. Equality and ordering compare
// the numbers only (21 == 21.00).
//
// Scales of results:
//   a + b, a - b   the larger of the two scales;
//   a * b          the sum of the scales;
//   a / b          at least max(0, scale(a) - scale(b)), extended only as far as needed
//                  for an exact result (15.0 / 100 = 0.15, 1 / 4 = 0.25);
// When a result needs more than 28 decimals or more than 96 bits (1 / 3, a long product),
// decimals are dropped with halves rounded to even until it fits. A result whose integer
// part does not fit 96 bits is an overflow.
//
// Errors: the checked_* functions answer std::nullopt on overflow (and on division by
// zero); the operators throw AppError of kind Other. Nothing wraps around.
//
// Rounding is explicit: round_dp, rescale and to_string_fixed take the mode the caller
// names. No function here allocates, except those returning std::string.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace tovanel::util {

enum class RoundingMode {
  HalfAwayFromZero,  // 0.125 -> 0.13, -2.345 -> -2.35
  HalfEven,          // 0.125 -> 0.12, 0.135 -> 0.14
  TowardZero,        // 12.345 -> 12.34, -12.345 -> -12.34
  Floor,             // toward minus infinity
  Ceiling,           // toward plus infinity
};

class Decimal {
 public:
  static constexpr unsigned kMaxScale = 28;

  // Zero with no decimals.
  constexpr Decimal() = default;
  // Whole numbers convert implicitly, so `amount * 100` and `x == 0` read naturally.
  constexpr Decimal(std::int64_t value)  // NOLINT(google-explicit-constructor)
      : lo_(value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value)),
        negative_(value < 0) {}

  // units / 10^scale keeping the scale: from_scaled(800, 2) is 8.00.
  // Throws AppError (Other) when scale > 28.
  static Decimal from_scaled(std::int64_t units, unsigned scale);

  // Plain decimal text: an optional sign (+ or -), digits, an optional point and digits;
  // at least one digit in all, so "1." (scale 0) and ".5" (scale 1) are accepted while
  // "", ".", "-", "1,5", " 1", "1 2" and "1e3" are not. No white space is skipped.
  // More than 28 decimals, or more digits than 96 bits hold, are rounded away (halves to
  // even) when the integer part fits; an integer part beyond 96 bits gives nullopt.
  static std::optional<Decimal> parse(std::string_view text);
  // As parse, and also accepts an exponent: "1.5e3" is 1500, "2E-2" is 0.02, "1.50e1" is
  // 15.0 (the scale is the decimals written minus the exponent, at least 0).
  static std::optional<Decimal> parse_with_exponent(std::string_view text);

  // The float's exact binary value rounded half up to 28 decimals; then, while decimals
  // remain and the coefficient is 2^52 or more, the last digit is dropped rounding half
  // up each time; then trailing zeros are removed. 0.1 -> 0.1, 19.99 -> 19.99, 10.0 -> 10.
  // nullopt for NaN, infinities and magnitudes of 2^96 and above.
  static std::optional<Decimal> from_double(double value);

  // The nearest double.
  double to_double() const;
  // The integer part (decimals cut off toward zero); nullopt when it does not fit.
  std::optional<std::int64_t> to_int64() const;

  unsigned scale() const { return scale_; }
  bool is_zero() const { return lo_ == 0 && hi_ == 0; }
  // False for zero: a zero result never carries a sign.
  bool is_negative() const { return negative_; }
  Decimal abs() const;
  Decimal operator-() const;

  std::optional<Decimal> checked_add(const Decimal& other) const;
  std::optional<Decimal> checked_sub(const Decimal& other) const;
  std::optional<Decimal> checked_mul(const Decimal& other) const;
  // nullopt on overflow and when `other` is zero.
  std::optional<Decimal> checked_div(const Decimal& other) const;

  // Throw AppError (Other) on overflow; operator/ also on division by zero.
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
  Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b);

  // Rounded to `decimals` places only when the value carries more; never adds zeros:
  // 12.5937 -> 12.59, 12.5 stays 12.5, 99.999 -> 100.00. Cannot overflow.
  Decimal round_dp(unsigned decimals, RoundingMode mode) const;
  // Exactly `decimals` places: rounded when longer, padded with zeros when shorter
  // (1234.5 -> 1234.50). Padding can overflow: nullopt / AppError (Other).
  std::optional<Decimal> checked_rescale(unsigned decimals, RoundingMode mode) const;
  Decimal rescale(unsigned decimals, RoundingMode mode) const;
  // Trailing zeros after the point removed: 21.00 -> 21, 0.150 -> 0.15.
  Decimal normalize() const;

  // Plain notation with the decimals the value carries ("59.97", "15.0", "-0.5", "0.00");
  // a minus only for negatives, never an exponent.
  std::string to_string() const;
  // Exactly `decimals` places (at most 28), rounded with `mode` when the value carries
  // more: to_string_fixed(2, HalfAwayFromZero) of 1234.5 is "1234.50". Never fails.
  std::string to_string_fixed(unsigned decimals, RoundingMode mode) const;

 private:
  std::uint64_t lo_ = 0;  // coefficient bits 0..63
  std::uint32_t hi_ = 0;  // coefficient bits 64..95
  std::uint8_t scale_ = 0;
  bool negative_ = false;

  friend struct DecimalAccess;
};

}  // namespace tovanel::util

// Only "{}" is accepted: a precision such as "{:.2}" would silently cut the text, so it
// is refused; use to_string_fixed for a fixed number of decimals.
template <>
struct fmt::formatter<tovanel::util::Decimal> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it != '}') ctx.on_error("Decimal takes no format spec");
    return it;
  }
  template <typename FormatContext>
  auto format(const tovanel::util::Decimal& value, FormatContext& ctx) const {
    const std::string text = value.to_string();
    return fmt::format_to(ctx.out(), "{}", std::string_view(text));
  }
};
