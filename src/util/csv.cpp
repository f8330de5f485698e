#include "util/csv.hpp"

#include "util/decimal.hpp"

namespace tovanel::util {

std::string escape_csv_field(std::string_view field) {
  // All four specials are ASCII, so a byte search never matches inside a UTF-8 sequence.
  if (field.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(field);
  std::string out;
  out.reserve(field.size() + 4);
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool csv_cell_needs_guard(std::string_view value) {
  // The guarded characters are ASCII; a multi-byte first character never starts with one.
  if (value.empty()) return false;
  switch (value.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      return true;
    default:
      return false;
  }
}

std::string sanitize_csv_cell(std::string_view value) {
  if (csv_cell_needs_guard(value)) return "'" + std::string(value);
  return std::string(value);
}

std::string csv_quote_cell(std::string_view value) {
  return escape_csv_field(sanitize_csv_cell(value));
}

std::string csv_amount_cell(std::string_view value) {
  if (value.empty()) return {};
  if (value.front() != '+') {
    // Every amount a person or another program reads has two decimals: 3614.9 is 3614.90.
    if (const auto d = Decimal::parse(value))
      return escape_csv_field(d->to_string_fixed(2, RoundingMode::HalfAwayFromZero));
  }
  return csv_quote_cell(value);
}

}  // namespace tovanel::util
