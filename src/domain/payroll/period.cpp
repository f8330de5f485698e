#include "domain/payroll/period.hpp"

namespace tovanel::domain {

std::optional<Month> parse_period(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  int value[2] = {0, 0};
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    int& v = value[i < 4 ? 0 : 1];
    v = v * 10 + (text[i] - '0');
  }
  if (value[0] < 1 || value[1] < 1 || value[1] > 12) return std::nullopt;
  return Month{value[0], static_cast<std::uint32_t>(value[1])};
}

}  // namespace tovanel::domain
