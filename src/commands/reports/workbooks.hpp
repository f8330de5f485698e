#pragma once
// The spreadsheet workbooks: the tables of a declaration, and the register of issued
// invoices.

#include <string_view>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_workbook_commands(CommandRegistry& registry);

// True when a declaration cell text is stored as a number: an amount (digits, a point and
// two decimals, "0.50" too), or 1 to 11 bytes, no leading zero (unless it is "0"), no
// exponent, space or plus, a plain decimal with an optional minus.
// The words inf, infinity and nan stay text: a sheet cell holds no such number.
bool cell_is_plain_number(std::string_view text);

}  // namespace tovanel
