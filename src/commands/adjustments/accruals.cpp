#include "commands/adjustments/accruals.hpp"

#include "db/adjustments/accruals.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Accrual, id, company_id, kind, description, counter_acct, total_amount,
                    start_period, months, notes, created_at, updated_at)
TOVANEL_JSON_RECORD(CreateAccrualInput, company_id, kind, description, counter_acct, total_amount,
                    start_period, months, notes)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct AccrualsRunResult {
  std::string total;
  bool posted = false;
  std::string entry_date;
};
TOVANEL_JSON_RECORD(AccrualsRunResult, total, posted, entry_date)

struct AccrualsCreateArgs {
  db::CreateAccrualInput input;
};
TOVANEL_JSON_RECORD(AccrualsCreateArgs, input)

struct AccrualsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(AccrualsCompanyArgs, company_id)

struct AccrualsKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(AccrualsKeyArgs, id, company_id)

struct AccrualsPeriodArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(AccrualsPeriodArgs, company_id, period)

db::Accrual create_accrual(const AppState& state, const AccrualsCreateArgs& args) {
  return db::create_accrual(state.pool(), args.input);
}

std::vector<db::Accrual> list_accruals(const AppState& state, const AccrualsCompanyArgs& args) {
  return db::query_accruals(state.pool(), args.company_id);
}

void delete_accrual(const AppState& state, const AccrualsKeyArgs& args) {
  db::delete_accrual(state.pool(), args.id, args.company_id);
}

AccrualsRunResult run_accruals(const AppState& state, const AccrualsPeriodArgs& args) {
  const auto r = db::run_accruals(state.pool(), args.company_id, args.period);
  return {r.total, r.posted, r.date};
}

}  // namespace

void register_accrual_commands(CommandRegistry& registry) {
  registry.add("create_accrual", create_accrual);
  registry.add("list_accruals", list_accruals);
  registry.add("delete_accrual", delete_accrual);
  registry.add("run_accruals", run_accruals);
}

}  // namespace tovanel
