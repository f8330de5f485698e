#include "commands/invoices/invoices.hpp"
#include "commands/invoices/json.hpp"
#include "state/app_state.hpp"

namespace tovanel {
namespace {

struct CreateIssuedArgs {
  db::CreateAdvanceSettlementInput input;
};
TOVANEL_JSON_RECORD(CreateIssuedArgs, input)

struct CreateReceivedArgs {
  db::CreateAdvanceReceivedSettlementInput input;
};
TOVANEL_JSON_RECORD(CreateReceivedArgs, input)

struct SettlementKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(SettlementKey, id, company_id)

struct ListIssuedArgs {
  std::string company_id;
  std::string final_invoice_id;
};
TOVANEL_JSON_RECORD(ListIssuedArgs, company_id, final_invoice_id)

struct ListReceivedArgs {
  std::string company_id;
  std::string final_received_id;
};
TOVANEL_JSON_RECORD(ListReceivedArgs, company_id, final_received_id)

db::AdvanceSettlement create_advance_settlement(const AppState& state,
                                                const CreateIssuedArgs& args) {
  return db::create_advance_settlement(state.pool(), args.input);
}

std::vector<db::AdvanceSettlement> list_advance_settlements(const AppState& state,
                                                            const ListIssuedArgs& args) {
  return db::list_advance_settlements(state.pool(), args.company_id, args.final_invoice_id);
}

db::AdvanceSettlement get_advance_settlement(const AppState& state, const SettlementKey& args) {
  return db::fetch_advance_settlement(state.pool(), args.id, args.company_id);
}

void delete_advance_settlement(const AppState& state, const SettlementKey& args) {
  db::delete_advance_settlement(state.pool(), args.id, args.company_id);
}

db::AdvanceReceivedSettlement create_advance_received_settlement(const AppState& state,
                                                                 const CreateReceivedArgs& args) {
  return db::create_advance_received_settlement(state.pool(), args.input);
}

std::vector<db::AdvanceReceivedSettlement> list_advance_received_settlements(
    const AppState& state, const ListReceivedArgs& args) {
  return db::list_advance_received_settlements(state.pool(), args.company_id,
                                               args.final_received_id);
}

db::AdvanceReceivedSettlement get_advance_received_settlement(const AppState& state,
                                                              const SettlementKey& args) {
  return db::fetch_advance_received_settlement(state.pool(), args.id, args.company_id);
}

void delete_advance_received_settlement(const AppState& state, const SettlementKey& args) {
  db::delete_advance_received_settlement(state.pool(), args.id, args.company_id);
}

}  // namespace

void register_advance_settlement_commands(CommandRegistry& registry) {
  registry.add("create_advance_settlement", create_advance_settlement);
  registry.add("list_advance_settlements", list_advance_settlements);
  registry.add("get_advance_settlement", get_advance_settlement);
  registry.add("delete_advance_settlement", delete_advance_settlement);
  registry.add("create_advance_received_settlement", create_advance_received_settlement);
  registry.add("list_advance_received_settlements", list_advance_received_settlements);
  registry.add("get_advance_received_settlement", get_advance_received_settlement);
  registry.add("delete_advance_received_settlement", delete_advance_received_settlement);
}

}  // namespace tovanel
