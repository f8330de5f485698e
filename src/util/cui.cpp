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

}  // namespace tovanel::util
