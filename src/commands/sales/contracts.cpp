#include "commands/sales/contracts.hpp"

#include "commands/invoices/json.hpp"
#include "db/audit.hpp"
#include "db/sales/contracts.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {

TOVANEL_JSON_RECORD(Contract, id, company_id, contact_id, number, title, object, value, currency,
                    start_date, end_date, status, payment_terms_days, auto_renew,
                    renewal_notice_days, notes, created_at, updated_at)

}  // namespace tovanel::db

namespace tovanel {
namespace {

// The editable fields with what names the contract (its company, and its id once stored)
// and, on creation, the first status.
struct CreateContractArgs : db::ContractFields {
  std::string company_id;
  std::optional<std::string> status;
};
TOVANEL_JSON_RECORD(CreateContractArgs, company_id, contact_id, number, title, object, value,
                    currency, start_date, end_date, status, payment_terms_days, auto_renew,
                    renewal_notice_days, notes)

struct UpdateContractArgs : db::ContractFields {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(UpdateContractArgs, id, company_id, contact_id, number, title, object, value,
                    currency, start_date, end_date, payment_terms_days, auto_renew,
                    renewal_notice_days, notes)

struct CommandsContractsCreateArgs {
  CreateContractArgs args;
};
TOVANEL_JSON_RECORD(CommandsContractsCreateArgs, args)

struct CommandsContractsUpdateArgs {
  UpdateContractArgs args;
};
TOVANEL_JSON_RECORD(CommandsContractsUpdateArgs, args)

struct CommandsContractsStatusArgs {
  std::string id;
  std::string company_id;
  std::string status;
};
TOVANEL_JSON_RECORD(CommandsContractsStatusArgs, id, company_id, status)

struct ContractKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ContractKey, id, company_id)

struct CommandsContractsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsContractsCompanyArgs, company_id)

struct RecurringArgs {
  std::string contract_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(RecurringArgs, contract_id, company_id)

db::Contract create_contract(const AppState& state, const CommandsContractsCreateArgs& in) {
  return db::create_contract(state.pool(), in.args.company_id, in.args, in.args.status);
}

void update_contract(const AppState& state, const CommandsContractsUpdateArgs& in) {
  const auto& a = in.args;
  db::update_contract(state.pool(), a.id, a.company_id, a);
  db::write_audit_log(state.pool(), "contract_updated", "contract", a.id, a.company_id,
                      std::nullopt);
}

void set_contract_status(const AppState& state, const CommandsContractsStatusArgs& a) {
  db::set_contract_status(state.pool(), a.id, a.company_id, a.status);
  db::write_audit_log(state.pool(), "contract_status_changed", "contract", a.id, a.company_id,
                      a.status);
}

void delete_contract(const AppState& state, const ContractKey& a) {
  db::delete_contract(state.pool(), a.id, a.company_id);
  db::write_audit_log(state.pool(), "contract_deleted", "contract", a.id, a.company_id,
                      std::nullopt);
}

db::Contract get_contract(const AppState& state, const ContractKey& a) {
  return db::fetch_contract(state.pool(), a.id, a.company_id);
}

std::vector<db::Contract> list_contracts(const AppState& state,
                                         const CommandsContractsCompanyArgs& a) {
  return db::list_contracts(state.pool(), a.company_id);
}

std::vector<db::RecurringInvoice> list_contract_recurring(const AppState& state,
                                                          const RecurringArgs& a) {
  return db::list_contract_recurring(state.pool(), a.contract_id, a.company_id);
}

}  // namespace

void register_contract_commands(CommandRegistry& registry) {
  registry.add("create_contract", create_contract);
  registry.add("update_contract", update_contract);
  registry.add("set_contract_status", set_contract_status);
  registry.add("delete_contract", delete_contract);
  registry.add("get_contract", get_contract);
  registry.add("list_contracts", list_contracts);
  registry.add("list_contract_recurring", list_contract_recurring);
}

}  // namespace tovanel
