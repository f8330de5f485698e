// run_payroll: the month's payroll sheets and its SALARII note.

#include "domain/payroll/run.hpp"

#include "commands/payroll/payroll.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {
TOVANEL_JSON_RECORD(PayrollRunShortfall, contract_gross, min_wage)
TOVANEL_JSON_RECORD(PayrollRunRow, employee_id, full_name, gross, cas, cass, income_tax, net, cam,
                    spor, total_retinut, net_employee, below_min_wage)
TOVANEL_JSON_RECORD(PayrollRunResult, states, total_gross, total_cas, total_cass, total_income_tax,
                    total_net, total_cam, total_retinut, posted, entry_date)
}  // namespace tovanel::domain

namespace tovanel {
namespace {

struct RunPayrollArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(RunPayrollArgs, company_id, period_from, period_to)

domain::PayrollRunResult run_payroll(const AppState& state, const RunPayrollArgs& args) {
  return domain::post_payroll_gl(state.pool(), args.company_id, args.period_from, args.period_to);
}

}  // namespace

void register_payroll_run_commands(CommandRegistry& registry) {
  registry.add("run_payroll", run_payroll);
}

}  // namespace tovanel
