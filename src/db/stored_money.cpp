#include "db/stored_money.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

// Amounts are stored as plain text ("1190.00", "-15.5"): such a text of up to 18 digits
// is read here without the general parser, with the same value and decimals. Anything
// else (a sign +, a point without digits on both sides, blanks, an exponent, more
// digits) answers nullopt and is left to Decimal::parse.
std::optional<Decimal> parse_plain_money(std::string_view text) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  std::int64_t units = 0;
  int digits = 0;
  int decimals = -1;  // none before the point is seen
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 18) return std::nullopt;
      units = units * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0 && digits > 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || decimals == 0) return std::nullopt;
  return Decimal::from_scaled(text[0] == '-' ? -units : units, decimals < 0 ? 0 : decimals);
}

}  // namespace

Decimal read_stored_money(std::string_view context, std::string_view value) {
  if (auto plain = parse_plain_money(value)) return *plain;
  // Stored amounts rarely carry blanks; trim (Unicode white space) only when an end is
  // not a plain ASCII character.
  auto plain = [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80;
  };
  const std::string trimmed = !value.empty() && plain(value.front()) && plain(value.back())
                                  ? std::string(value)
                                  : util::trim(value);
  auto number = Decimal::parse(trimmed);
  if (!number && trimmed.find_first_of("eE") != std::string::npos) {
    number = Decimal::parse_with_exponent(trimmed);
  }
  if (number) return *number;
  // The dispatcher logs the detail; the user sees the generic database message.
  throw AppError::database(
      fmt::format("unreadable money text in {}: \"{}\"", context, log::printable(value)));
}

}  // namespace tovanel::db
