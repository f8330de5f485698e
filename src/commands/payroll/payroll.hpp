#pragma once
// The payroll commands: the salary simulator and calculator, employees, the payroll
// configuration, monthly additions and deductions, medical-leave certificates, the month's run and
// the D112 export, and the payroll figures of the months past the built-in table.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_payroll_simulation_commands(CommandRegistry& registry);
void register_payroll_employee_commands(CommandRegistry& registry);
void register_payroll_monthly_item_commands(CommandRegistry& registry);
void register_payroll_run_commands(CommandRegistry& registry);
void register_payroll_d112_commands(CommandRegistry& registry);
void register_payroll_register_commands(CommandRegistry& registry);
void register_payroll_medical_leave_commands(CommandRegistry& registry);
void register_payroll_rates_commands(CommandRegistry& registry);

}  // namespace tovanel
