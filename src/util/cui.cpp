#include "util/cui.hpp"

#include <array>

#include "util/text.hpp"

namespace tovanel::util {

std::string normalize_cui(std::string_view cui) {
  std::string key = to_upper(trim(cui));
  if (key.size() >= 2 && key.compare(0, 2, "RO") == 0) key = trim(std::string_view(key).substr(2));
  return key;
}

bool is_romanian_cui_form(std::string_view key) {
  if (key.size() < 2 || key.size() > 10) return false;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

CuiCheck check_cui(std::string_view text) {
  const std::string key = normalize_cui(text);
  if (!is_romanian_cui_form(key) || key[0] == '0') return CuiCheck::BadForm;
  static constexpr std::array<int, 9> kWeights = {7, 5, 3, 2, 1, 7, 5, 3, 2};
  const std::size_t body = key.size() - 1;
  const std::size_t offset = kWeights.size() - body;
  int sum = 0;
  for (std::size_t i = 0; i < body; ++i) sum += (key[i] - '0') * kWeights[offset + i];
  int check = sum * 10 % 11;
  if (check == 10) check = 0;
  return check == key.back() - '0' ? CuiCheck::Valid : CuiCheck::BadCheckDigit;
}

bool validate_cui(std::string_view text) {
  return trim(text).empty() || check_cui(text) == CuiCheck::Valid;
}

std::string declared_fiscal_code(std::string_view text) {
  std::string out;
  for (const char c : normalize_cui(text)) {
    const bool digit = c >= '0' && c <= '9', letter = c >= 'A' && c <= 'Z';
    if (digit || letter) out.push_back(c);
  }
  // "RO" once more when the blanks stood between it and the digits.
  if (out.size() > 2 && out.rfind("RO", 0) == 0 && is_romanian_cui_form(out.substr(2)))
    out.erase(0, 2);
  return out;
}

}  // namespace tovanel::util
