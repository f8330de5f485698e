#include "util/decimal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "error/app_error.hpp"

namespace tovanel::util {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

namespace {

constexpr char kOverflowText[] = "Depășire de capacitate la calculul zecimal.";
constexpr char kDivisionByZeroText[] = "Împărțire la zero în calculul zecimal.";
constexpr char kScaleText[] = "Număr de zecimale în afara domeniului 0..28.";

constexpr int kScaleLimit = static_cast<int>(Decimal::kMaxScale);
constexpr u128 kMax96 = (u128{1} << 96) - 1;
constexpr u128 kMaxU128 = ~u128{0};

constexpr std::array<u128, 39> kPow10 = [] {
  std::array<u128, 39> table{};
  u128 value = 1;
  for (auto& entry : table) {
    entry = value;
    value *= 10;
  }
  return table;
}();

// The largest coefficients that can be multiplied by 10^k without leaving 128 bits.
constexpr std::array<u128, 39> kMulLimit = [] {
  std::array<u128, 39> table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = kMaxU128 / kPow10[k];
  return table;
}();

// Unsigned 256-bit scratch number for the few results that leave 128 bits before they
// are rounded back into range. Little-endian 64-bit words.
struct U256 {
  std::array<u64, 4> w{};

  static U256 from(u128 v) {
    U256 r;
    r.w[0] = static_cast<u64>(v);
    r.w[1] = static_cast<u64>(v >> 64);
    return r;
  }
  bool fits128() const { return w[2] == 0 && w[3] == 0; }
  u128 low() const { return (u128{w[1]} << 64) | w[0]; }
  bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }

  // this = this * m + add; the callers keep the result inside 256 bits.
  void mul_add(u64 m, u64 add) {
    u128 carry = add;
    for (auto& word : w) {
      const u128 t = u128{word} * m + carry;
      word = static_cast<u64>(t);
      carry = t >> 64;
    }
  }
  // this /= d, answering the remainder.
  u64 div_small(u64 d) {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      const u128 cur = (rem << 64) | w[i];
      w[i] = static_cast<u64>(cur / d);
      rem = cur % d;
    }
    return static_cast<u64>(rem);
  }
  bool bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
  int bit_width() const {
    for (int i = 3; i >= 0; --i) {
      if (w[i] != 0) return i * 64 + std::bit_width(w[i]);
    }
    return 0;
  }
};

U256 mul_wide(u128 a, u128 b) {
  const u128 a0 = static_cast<u64>(a), a1 = a >> 64;
  const u128 b0 = static_cast<u64>(b), b1 = b >> 64;
  const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  const u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<u64>(p11);
  U256 r;
  r.w[0] = static_cast<u64>(p00);
  r.w[1] = static_cast<u64>(mid);
  r.w[2] = static_cast<u64>(high);
  r.w[3] = static_cast<u64>((high >> 64) + (p11 >> 64));
  return r;
}

U256 add_wide(const U256& a, const U256& b) {
  U256 r;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 t = u128{a.w[i]} + b.w[i] + carry;
    r.w[i] = static_cast<u64>(t);
    carry = t >> 64;
  }
  return r;
}

// a - b for a >= b.
U256 sub_wide(const U256& a, const U256& b) {
  U256 r;
  u64 borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const u64 t = a.w[i] - b.w[i];
    const u64 next_borrow = (a.w[i] < b.w[i]) || (t < borrow);
    r.w[i] = t - borrow;
    borrow = next_borrow;
  }
  return r;
}

int cmp_wide(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// quotient = n / d, answering n % d; d is nonzero and below 2^96.
u128 divmod_wide(const U256& n, u128 d, U256& quotient) {
  if (d <= std::numeric_limits<u64>::max()) {
    quotient = n;
    return quotient.div_small(static_cast<u64>(d));
  }
  quotient = U256{};
  u128 rem = 0;
  for (int i = n.bit_width() - 1; i >= 0; --i) {
    rem = (rem << 1) | static_cast<u128>(n.bit(i));
    if (rem >= d) {
      rem -= d;
      quotient.w[i / 64] |= u64{1} << (i % 64);
    }
  }
  return rem;
}

// Whether a magnitude truncated to q grows by one unit. `half` compares the dropped part
// with half a unit (-1 below, 0 exactly, 1 above); `inexact` says something was dropped.
bool rounds_up(RoundingMode mode, bool negative, u128 q, int half, bool inexact) {
  switch (mode) {
    case RoundingMode::HalfAwayFromZero:
      return half >= 0;
    case RoundingMode::HalfEven:
      return half > 0 || (half == 0 && (q & 1) != 0);
    case RoundingMode::TowardZero:
      return false;
    case RoundingMode::Floor:
      return negative && inexact;
    case RoundingMode::Ceiling:
      return !negative && inexact;
  }
  return false;
}

}  // namespace

struct DecimalAccess {
  static u128 coef(const Decimal& d) { return (u128{d.hi_} << 64) | d.lo_; }
  static bool negative(const Decimal& d) { return d.negative_; }

  // c <= kMax96 and scale <= 28; a zero never keeps a sign.
  static Decimal make(u128 c, int scale, bool negative) {
    Decimal d;
    d.lo_ = static_cast<u64>(c);
    d.hi_ = static_cast<std::uint32_t>(c >> 64);
    d.scale_ = static_cast<std::uint8_t>(scale);
    d.negative_ = negative && c != 0;
    return d;
  }

  // Brings the magnitude v / 10^scale (scale may exceed 28, v may exceed 96 bits) into
  // range by dropping decimals, rounded once with `mode`. `sticky` tells that nonzero
  // digits below v were already dropped; it is only passed together with scale > 28.
  // nullopt when the integer part does not fit 96 bits.
  static std::optional<Decimal> reduce(U256 v, int scale, bool sticky, bool negative,
                                       RoundingMode mode) {
    int last = 0;  // the most recently dropped digit
    bool dropped = false;
    auto drop = [&](int count) {
      sticky = sticky || last != 0;
      while (count > 1) {
        const int chunk = std::min(count - 1, 19);
        const u64 rest = v.div_small(static_cast<u64>(kPow10[chunk]));
        sticky = sticky || rest != 0;
        count -= chunk;
        scale -= chunk;
      }
      last = static_cast<int>(v.div_small(10));
      --scale;
      dropped = true;
    };
    if (scale > kScaleLimit) drop(scale - kScaleLimit);
    for (;;) {
      if (v.fits128()) {
        const u128 q = v.low();
        bool up = false;
        if (dropped) {
          const int half = last > 5 ? 1 : last < 5 ? -1 : (sticky ? 1 : 0);
          up = rounds_up(mode, negative, q, half, last != 0 || sticky);
        }
        if (q + up <= kMax96) return make(q + up, scale, negative);
      }
      if (scale == 0) return std::nullopt;
      drop(1);
    }
  }

  // Equal scales and equal signs without overflow: the common case of summing amounts.
  static bool add_same_scale(const Decimal& a, const Decimal& b, bool negate_b, Decimal& out) {
    if (a.scale_ != b.scale_ || a.negative_ != (b.negative_ != negate_b)) return false;
    const u128 sum = coef(a) + coef(b);
    if (sum > kMax96) return false;
    out = make(sum, a.scale_, a.negative_);
    return true;
  }

  static std::optional<Decimal> add(const Decimal& a, const Decimal& b, bool negate_b) {
    u128 x = coef(a), y = coef(b);
    const bool nx = a.negative_;
    const bool ny = (b.negative_ != negate_b) && y != 0;
    const int scale = std::max(a.scale_, b.scale_);
    const int dx = scale - a.scale_, dy = scale - b.scale_;
    const u128 px = kPow10[dx], py = kPow10[dy];
    if (x <= kMulLimit[dx] && y <= kMulLimit[dy]) {
      if (dx != 0) x *= px;
      if (dy != 0) y *= py;
      if (nx == ny) {
        u128 sum;
        if (!__builtin_add_overflow(x, y, &sum)) {
          if (sum <= kMax96) return make(sum, scale, nx);
          return reduce(U256::from(sum), scale, false, nx, RoundingMode::HalfEven);
        }
      } else {
        const bool neg = x >= y ? nx : ny;
        const u128 diff = x >= y ? x - y : y - x;
        if (diff <= kMax96) return make(diff, scale, neg);
        return reduce(U256::from(diff), scale, false, neg, RoundingMode::HalfEven);
      }
    }
    const U256 wx = mul_wide(coef(a), px), wy = mul_wide(coef(b), py);
    if (nx == ny) return reduce(add_wide(wx, wy), scale, false, nx, RoundingMode::HalfEven);
    const int c = cmp_wide(wx, wy);
    if (c >= 0) return reduce(sub_wide(wx, wy), scale, false, nx, RoundingMode::HalfEven);
    return reduce(sub_wide(wy, wx), scale, false, ny, RoundingMode::HalfEven);
  }

  static std::optional<Decimal> mul(const Decimal& a, const Decimal& b) {
    const u128 x = coef(a), y = coef(b);
    const int scale = a.scale_ + b.scale_;
    const bool neg = a.negative_ != b.negative_;
    if ((x >> 64) == 0 && (y >> 64) == 0) {
      const u128 p = x * y;
      if (scale <= kScaleLimit && p <= kMax96) return make(p, scale, neg);
      return reduce(U256::from(p), scale, false, neg, RoundingMode::HalfEven);
    }
    return reduce(mul_wide(x, y), scale, false, neg, RoundingMode::HalfEven);
  }

  static std::optional<Decimal> div(const Decimal& a, const Decimal& b) {
    const u128 x = coef(a), y = coef(b);
    if (y == 0) return std::nullopt;
    const bool neg = a.negative_ != b.negative_;
    int scale = std::max(0, a.scale_ - b.scale_);
    const int shift = scale - a.scale_ + b.scale_;  // 0..28
    u128 q, r;
    if (x <= kMulLimit[shift]) {
      const u128 n = x * kPow10[shift];
      q = n / y;
      r = n % y;
    } else {
      U256 wq;
      r = divmod_wide(mul_wide(x, kPow10[shift]), y, wq);
      if (!wq.fits128()) return std::nullopt;
      q = wq.low();
    }
    // At the smallest scale the quotient is the integer part or has the dividend's own
    // digits; either way a quotient beyond 96 bits cannot be rounded into range.
    if (q > kMax96) return std::nullopt;

    // Extend by as many digits as needed (r < y < 2^96, so r * 10^9 stays in 128 bits).
    int added = 0;
    while (r != 0 && scale < kScaleLimit) {
      bool extended = false;
      for (int chunk = std::min(kScaleLimit - scale, 9); chunk > 0; --chunk) {
        if (q > kMax96 / kPow10[chunk]) continue;
        const u128 rr = r * kPow10[chunk];
        const u128 nq = q * kPow10[chunk] + rr / y;
        if (nq > kMax96) continue;
        q = nq;
        r = rr % y;
        scale += chunk;
        added += chunk;
        extended = true;
        break;
      }
      if (!extended) break;
    }
    if (r == 0) {
      while (added > 0 && q % 10 == 0) {
        q /= 10;
        --scale;
        --added;
      }
      return make(q, scale, neg);
    }
    const u128 twice = r * 2;
    const int half = twice > y ? 1 : twice < y ? -1 : 0;
    q += rounds_up(RoundingMode::HalfEven, neg, q, half, true);
    if (q <= kMax96) return make(q, scale, neg);
    return reduce(U256::from(q), scale, false, neg, RoundingMode::HalfEven);
  }

  // Magnitudes compared by value.
  static int cmp_magnitude(const Decimal& a, const Decimal& b) {
    u128 x = coef(a), y = coef(b);
    if (a.scale_ < b.scale_) {
      const int d = b.scale_ - a.scale_;
      if (x > kMulLimit[d]) return 1;
      x *= kPow10[d];
    } else if (b.scale_ < a.scale_) {
      const int d = a.scale_ - b.scale_;
      if (y > kMulLimit[d]) return -1;
      y *= kPow10[d];
    }
    return x < y ? -1 : x > y ? 1 : 0;
  }

  static Decimal round(const Decimal& d, int decimals, RoundingMode mode) {
    if (d.scale_ <= decimals) return d;
    const u128 p = kPow10[d.scale_ - decimals];
    const u128 c = coef(d);
    const u128 q = c / p, r = c % p;
    const u128 twice = r * 2;
    const int half = twice > p ? 1 : twice < p ? -1 : 0;
    return make(q + rounds_up(mode, d.negative_, q, half, r != 0), decimals, d.negative_);
  }
};

namespace {

using A = DecimalAccess;

std::optional<Decimal> parse_impl(std::string_view s, bool allow_exponent) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t int_begin = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const std::string_view int_part = s.substr(int_begin, i - int_begin);
  std::string_view frac_part;
  if (i < s.size() && s[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_part = s.substr(frac_begin, i - frac_begin);
  }
  if (int_part.empty() && frac_part.empty()) return std::nullopt;

  // Exponents are saturated: beyond a few thousand the value is zero or an overflow anyway.
  constexpr std::int64_t kExponentCap = 1'000'000;
  std::int64_t exponent = 0;
  if (allow_exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    const std::size_t exp_begin = i;
    while (i < s.size() && is_digit(s[i])) {
      exponent = std::min(kExponentCap, exponent * 10 + (s[i] - '0'));
      ++i;
    }
    if (i == exp_begin) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  // The digits D = int_part followed by frac_part; the last one has the power -scale.
  const std::size_t length = int_part.size() + frac_part.size();
  const auto digit_at = [&](std::size_t j) {
    return j < int_part.size() ? int_part[j] - '0' : frac_part[j - int_part.size()] - '0';
  };
  const std::int64_t scale =
      static_cast<std::int64_t>(std::min<std::size_t>(frac_part.size(), 1'000'000'000)) - exponent;
  std::size_t first = 0;
  while (first < length && digit_at(first) == 0) ++first;
  if (first == length) {
    return A::make(0, static_cast<int>(std::clamp<std::int64_t>(scale, 0, kScaleLimit)), false);
  }
  const auto significant = static_cast<std::int64_t>(length - first);
  // Power of ten of the leading digit; 10^29 and above cannot fit 96 bits.
  if (significant - 1 - scale >= 29) return std::nullopt;

  // Keep the digits down to the power -29; the rest only matters for rounding.
  const std::int64_t kept = std::min(significant, significant - scale + 29);
  U256 v;
  bool sticky = false;
  std::int64_t new_scale = std::min<std::int64_t>(scale, 29);
  if (kept <= 0) {
    sticky = true;
    new_scale = 29;
  } else {
    u64 chunk = 0;
    int chunk_digits = 0;
    for (std::int64_t j = 0; j < kept; ++j) {
      chunk = chunk * 10 + static_cast<u64>(digit_at(first + static_cast<std::size_t>(j)));
      if (++chunk_digits == 19) {
        v.mul_add(static_cast<u64>(kPow10[19]), chunk);
        chunk = 0;
        chunk_digits = 0;
      }
    }
    if (chunk_digits > 0) v.mul_add(static_cast<u64>(kPow10[chunk_digits]), chunk);
    for (std::size_t j = first + static_cast<std::size_t>(kept); j < length && !sticky; ++j) {
      sticky = digit_at(j) != 0;
    }
  }
  if (new_scale < 0) {
    // At most 28 zeros to append, since the leading digit's power is below 29.
    std::int64_t zeros = -new_scale;
    while (zeros > 0) {
      const int step = static_cast<int>(std::min<std::int64_t>(zeros, 19));
      v.mul_add(static_cast<u64>(kPow10[step]), 0);
      zeros -= step;
    }
    new_scale = 0;
  }
  return A::reduce(v, static_cast<int>(new_scale), sticky, negative, RoundingMode::HalfEven);
}

// Digits of c without leading zeros ("0" for zero); answers the count.
int write_digits(u128 c, char* out) {
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* p = end;
  const u64 kChunk = 10'000'000'000'000'000'000ull;  // 10^19
  while (c > std::numeric_limits<u64>::max()) {
    u64 part = static_cast<u64>(c % kChunk);
    c /= kChunk;
    for (int k = 0; k < 19; ++k) {
      *--p = static_cast<char>('0' + part % 10);
      part /= 10;
    }
  }
  u64 rest = static_cast<u64>(c);
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const int count = static_cast<int>(end - p);
  std::copy(p, end, out);
  return count;
}

}  // namespace

Decimal Decimal::from_scaled(std::int64_t units, unsigned scale) {
  if (scale > kMaxScale) throw AppError::other(kScaleText);
  const bool negative = units < 0;
  const u128 magnitude =
      negative ? u128{0 - static_cast<u64>(units)} : u128{static_cast<u64>(units)};
  return A::make(magnitude, static_cast<int>(scale), negative);
}

std::optional<Decimal> Decimal::parse(std::string_view text) { return parse_impl(text, false); }

std::optional<Decimal> Decimal::parse_with_exponent(std::string_view text) {
  return parse_impl(text, true);
}

std::optional<Decimal> Decimal::from_double(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const bool negative = std::signbit(value);
  const auto bits = std::bit_cast<u64>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  u64 mantissa = bits & ((u64{1} << 52) - 1);
  int exp2 = -1074;
  if (biased != 0) {
    mantissa |= u64{1} << 52;
    exp2 = biased - 1075;
  }
  if (mantissa == 0) return Decimal();
  const int trailing = std::countr_zero(mantissa);
  mantissa >>= trailing;
  exp2 += trailing;

  if (exp2 >= 0) {
    if (exp2 + std::bit_width(mantissa) > 96) return std::nullopt;
    return A::make(u128{mantissa} << exp2, 0, negative);
  }
  // value = mantissa / 2^k = mantissa * 5^k / 10^k.
  const int k = -exp2;
  constexpr u128 kPow5_28 = [] {
    u128 p = 1;
    for (int i = 0; i < 28; ++i) p *= 5;
    return p;
  }();
  u128 c;
  int scale;
  if (k <= kScaleLimit) {
    u128 p5 = 1;
    for (int i = 0; i < k; ++i) p5 *= 5;
    c = u128{mantissa} * p5;
    scale = k;
  } else {
    // mantissa * 10^28 / 2^k, rounded half up.
    const u128 scaled = u128{mantissa} * kPow5_28;  // below 2^119
    const int shift = k - kScaleLimit;
    c = shift >= 120 ? 0 : (scaled >> shift) + ((scaled >> (shift - 1)) & 1);
    scale = kScaleLimit;
  }
  // Keep only the precision a double carries.
  constexpr u128 kPow2_52 = u128{1} << 52;
  while (scale > 0 && c >= kPow2_52) {
    const bool up = c % 10 >= 5;
    c = c / 10 + up;
    --scale;
  }
  while (scale > 0 && c % 10 == 0) {
    c /= 10;
    --scale;
  }
  return A::make(c, scale, negative);
}

double Decimal::to_double() const {
  const u128 c = A::coef(*this);
  // Both operands exact in a double, so the one division rounds correctly.
  if (c < (u128{1} << 53) && scale_ <= 22) {
    const double magnitude = static_cast<double>(static_cast<u64>(c)) /
                             static_cast<double>(static_cast<u64>(kPow10[scale_]));
    return negative_ ? -magnitude : magnitude;
  }
  const std::string text = to_string();
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

std::optional<std::int64_t> Decimal::to_int64() const {
  const u128 whole = A::coef(*this) / kPow10[scale_];
  constexpr u128 kLimit = u128{1} << 63;
  if (negative_) {
    if (whole > kLimit) return std::nullopt;
    return static_cast<std::int64_t>(0 - static_cast<u64>(whole));
  }
  if (whole >= kLimit) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

Decimal Decimal::abs() const { return A::make(A::coef(*this), scale_, false); }

Decimal Decimal::operator-() const { return A::make(A::coef(*this), scale_, !negative_); }

std::optional<Decimal> Decimal::checked_add(const Decimal& other) const {
  return A::add(*this, other, false);
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& other) const {
  return A::add(*this, other, true);
}

std::optional<Decimal> Decimal::checked_mul(const Decimal& other) const {
  return A::mul(*this, other);
}

std::optional<Decimal> Decimal::checked_div(const Decimal& other) const {
  return A::div(*this, other);
}

namespace {
Decimal or_overflow(std::optional<Decimal> result) {
  if (!result) throw AppError::other(kOverflowText);
  return *result;
}
}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
  Decimal sum;
  if (A::add_same_scale(a, b, false, sum)) return sum;
  return or_overflow(a.checked_add(b));
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  Decimal difference;
  if (A::add_same_scale(a, b, true, difference)) return difference;
  return or_overflow(a.checked_sub(b));
}
Decimal operator*(const Decimal& a, const Decimal& b) { return or_overflow(a.checked_mul(b)); }

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) throw AppError::other(kDivisionByZeroText);
  return or_overflow(a.checked_div(b));
}

bool operator==(const Decimal& a, const Decimal& b) {
  return a.negative_ == b.negative_ && A::cmp_magnitude(a, b) == 0;
}

std::weak_ordering operator<=>(const Decimal& a, const Decimal& b) {
  // Zero never carries a sign, so the signs alone order values of opposite signs.
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  int c = A::cmp_magnitude(a, b);
  if (a.negative_) c = -c;
  return c < 0   ? std::weak_ordering::less
         : c > 0 ? std::weak_ordering::greater
                 : std::weak_ordering::equivalent;
}

Decimal Decimal::round_dp(unsigned decimals, RoundingMode mode) const {
  return A::round(*this, static_cast<int>(std::min(decimals, kMaxScale)), mode);
}

std::optional<Decimal> Decimal::checked_rescale(unsigned decimals, RoundingMode mode) const {
  const int target = static_cast<int>(std::min(decimals, kMaxScale));
  if (target <= scale_) return A::round(*this, target, mode);
  const u128 p = kPow10[target - scale_];
  const u128 c = A::coef(*this);
  if (c > kMax96 / p) return std::nullopt;
  return A::make(c * p, target, negative_);
}

Decimal Decimal::rescale(unsigned decimals, RoundingMode mode) const {
  return or_overflow(checked_rescale(decimals, mode));
}

Decimal Decimal::normalize() const {
  u128 c = A::coef(*this);
  int scale = scale_;
  while (scale > 0 && c % 10 == 0) {
    c /= 10;
    --scale;
  }
  return A::make(c, scale, negative_);
}

std::string Decimal::to_string() const {
  char digits[40];
  const int count = write_digits(A::coef(*this), digits);
  const int scale = scale_;
  char out[64];
  char* p = out;
  if (negative_) *p++ = '-';
  if (count <= scale) {
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, scale - count, '0');
    p = std::copy(digits, digits + count, p);
  } else {
    p = std::copy(digits, digits + count - scale, p);
    if (scale > 0) {
      *p++ = '.';
      p = std::copy(digits + count - scale, digits + count, p);
    }
  }
  return std::string(out, p);
}

std::string Decimal::to_string_fixed(unsigned decimals, RoundingMode mode) const {
  const unsigned target = std::min(decimals, kMaxScale);
  const Decimal rounded = round_dp(target, mode);
  std::string text = rounded.to_string();
  if (rounded.scale_ < target) {
    if (rounded.scale_ == 0) text.push_back('.');
    text.append(target - rounded.scale_, '0');
  }
  return text;
}

}  // namespace tovanel::util
