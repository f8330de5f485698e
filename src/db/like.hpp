#pragma once
// Substring search with LIKE where the typed text is matched literally.

#include <string>
#include <string_view>

namespace tovanel::db {

// The escape character that goes with like_contains: write `column LIKE ?n ESCAPE '\'`.
inline constexpr char kLikeEscape = '\\';

// A LIKE pattern that matches any text containing `text`: "%" and "_" in it (and the
// escape character itself) are escaped, so "50%" finds "Reducere 50%" and not "500 kg".
inline std::string like_contains(std::string_view text) {
  std::string pattern;
  pattern.reserve(text.size() + 2);
  pattern.push_back('%');
  for (char c : text) {
    if (c == '%' || c == '_' || c == kLikeEscape) pattern.push_back(kLikeEscape);
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

}  // namespace tovanel::db
