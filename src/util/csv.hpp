#pragma once
// Value transforms shared by the CSV writers; each writer picks its own separator,
// header and line end.

#include <string>
#include <string_view>

namespace tovanel::util {

// Quotes the field, doubling inner double quotes, when it holds a comma, a double
// quote, a line feed or a carriage return; otherwise answers it unchanged.
std::string escape_csv_field(std::string_view field);

// Puts an apostrophe in front of a value whose first character is = + - @ tab or
// carriage return, so spreadsheet programs do not run it as a formula. Apply before
// escape_csv_field so the apostrophe ends up inside the quotes.
std::string sanitize_csv_cell(std::string_view value);
// Whether sanitize_csv_cell would put the apostrophe in front of the value.
bool csv_cell_needs_guard(std::string_view value);

// A text cell of the journals: the guard, then the quoting.
std::string csv_quote_cell(std::string_view value);

// An amount cell: a plain decimal (a negative one too) written with exactly two decimals,
// only quoted if need be; any other text, a leading plus included, is guarded like a text
// cell.
std::string csv_amount_cell(std::string_view value);

}  // namespace tovanel::util
