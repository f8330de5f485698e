#include "util/cui.hpp"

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
