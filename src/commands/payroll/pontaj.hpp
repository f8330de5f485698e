#pragma once
// Timesheet commands: one timesheet per employee and month, read by the month's payroll.

#include <string>
#include <string_view>

#include "ipc/dispatcher.hpp"

namespace tovanel {

// The plain decimal form of an hours text; Validation for scientific notation, a text that
// is no number, or a negative value.
std::string parse_hours(std::string_view text);

void register_pontaj_commands(CommandRegistry& registry);

}  // namespace tovanel
