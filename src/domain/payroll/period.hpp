#pragma once
// The month key of the payroll tables and reads: YYYY-MM.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovanel::domain {

struct Month {
  std::int32_t year = 0;
  std::uint32_t month = 0;
};

// Exactly four digits (year 0001 or later), a hyphen and a month 01..12; nullopt otherwise.
std::optional<Month> parse_period(std::string_view text);

}  // namespace tovanel::domain
