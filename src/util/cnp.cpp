#include "util/cnp.hpp"

#include <array>

#include "util/text.hpp"
#include "util/utf8_scan.hpp"

namespace tovanel::util {
namespace {

constexpr std::array<int, 12> kControlKey = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};

std::string_view trim_leading(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = decode_utf8_at(text, pos);
    if (!step.valid || !is_white_space(step.value)) break;
    pos += step.size;
  }
  return text.substr(pos);
}

std::string_view trim_trailing(std::string_view text) {
  // Walk forward, remembering where the last non-space character ended.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decode_utf8_at(text, pos);
    pos += step.size;
    if (!step.valid || !is_white_space(step.value)) end = pos;
  }
  return text.substr(0, end);
}

}  // namespace

bool validate_cnp(std::string_view text) {
  const std::string_view code = trim_trailing(trim_leading(text));
  if (code.size() != 13) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  int sum = 0;
  for (std::size_t i = 0; i < kControlKey.size(); ++i) sum += (code[i] - '0') * kControlKey[i];
  const int remainder = sum % 11;
  const int expected = remainder == 10 ? 1 : remainder;
  return code[12] - '0' == expected;
}

}  // namespace tovanel::util
