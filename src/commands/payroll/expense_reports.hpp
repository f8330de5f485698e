#pragma once
// Expense reports of delegations: the per-diem calculator, the reports with their lines and
// their approval, which posts them, settles the advance and feeds the payroll.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_expense_report_commands(CommandRegistry& registry);

}  // namespace tovanel
