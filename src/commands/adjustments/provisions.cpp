#include "commands/adjustments/provisions.hpp"

#include "db/adjustments/provisions.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD_NAMED(Provision, (id, "id"), (company_id, "companyId"),
                          (account_15x, "account15x"), (description, "description"),
                          (amount, "amount"), (probability, "probability"),
                          (expected_settlement, "expectedSettlement"), (deductible, "deductible"),
                          (status, "status"), (created_period, "createdPeriod"),
                          (reversed_period, "reversedPeriod"), (notes, "notes"),
                          (created_at, "createdAt"), (updated_at, "updatedAt"))
TOVANEL_JSON_RECORD(CreateProvisionInput, company_id, account15x, description, amount, probability,
                    expected_settlement, deductible, created_period, notes, obligation_present,
                    outflow_probable, estimate_reliable)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct ProvisionsCreateArgs {
  db::CreateProvisionInput input;
};
TOVANEL_JSON_RECORD(ProvisionsCreateArgs, input)

struct ProvisionsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(ProvisionsCompanyArgs, company_id)

struct ProvisionsKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ProvisionsKeyArgs, id, company_id)

struct ReverseArgs {
  std::string id;
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(ReverseArgs, id, company_id, period)

db::Provision create_provision(const AppState& state, const ProvisionsCreateArgs& args) {
  return db::create_provision(state.pool(), args.input);
}

std::vector<db::Provision> list_provisions(const AppState& state,
                                           const ProvisionsCompanyArgs& args) {
  return db::list_provisions(state.pool(), args.company_id);
}

db::Provision reverse_provision(const AppState& state, const ReverseArgs& args) {
  return db::reverse_provision(state.pool(), args.id, args.company_id, args.period);
}

void delete_provision(const AppState& state, const ProvisionsKeyArgs& args) {
  db::delete_provision(state.pool(), args.id, args.company_id);
}

}  // namespace

void register_provision_commands(CommandRegistry& registry) {
  registry.add("create_provision", create_provision);
  registry.add("list_provisions", list_provisions);
  registry.add("reverse_provision", reverse_provision);
  registry.add("delete_provision", delete_provision);
}

}  // namespace tovanel
