#include "decl/cui.hpp"

#include <array>
#include <string>

#include "util/text.hpp"

namespace tovanel::domain::declarations {

bool validate_cui(std::string_view text) {
  std::string s = util::trim(text);
  if (s.empty()) return true;
  if (s.size() == 1) return false;
  if ((s[0] == 'R' || s[0] == 'r') && (s[1] == 'O' || s[1] == 'o')) {
    s = util::trim(std::string_view(s).substr(2));
    if (s.empty()) return false;
  }
  if (s.size() < 2 || s.size() > 10 || s[0] == '0') return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  std::array<int, 10> d{};
  const std::size_t pad = 10 - s.size();
  for (std::size_t i = 0; i < s.size(); ++i) d[pad + i] = s[i] - '0';
  constexpr std::array<int, 9> kWeights = {7, 5, 3, 2, 1, 7, 5, 3, 2};
  int sum = 0;
  for (std::size_t i = 0; i < kWeights.size(); ++i) sum += kWeights[i] * d[i];
  int r = (sum * 10) % 11;
  if (r == 10) r = 0;
  return r == d[9];
}

}  // namespace tovanel::domain::declarations
