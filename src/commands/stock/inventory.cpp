#include "commands/stock/inventory.hpp"

#include "db/stock/inventory.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(InventorySession, id, company_id, reference_date, fiscal_year, type, gestiune,
                    status, comisie_members, notes, created_at, updated_at, gestiune_id)
TOVANEL_JSON_RECORD(InventoryLine, id, session_id, account_code, item_name, um, qty_scriptic,
                    qty_faptic, unit_price, value_contabila, value_inventar, diff_value, diff_cause,
                    imputable, product_id, created_at, updated_at, gestiune_id)
TOVANEL_JSON_RECORD(CreateSessionInput, company_id, reference_date, fiscal_year, type, gestiune,
                    comisie_members, notes, gestiune_id)
TOVANEL_JSON_RECORD(UpdateLineFapticInput, line_id, session_id, company_id, qty_faptic, diff_cause,
                    imputable)
TOVANEL_JSON_RECORD(AddInventoryLineInput, company_id, session_id, product_id, qty_faptic,
                    unit_price, gestiune_id, diff_cause)
TOVANEL_JSON_RECORD(RegistruInventarEntry, id, company_id, fiscal_year, seq_no, recap_text,
                    value_contabila, value_inventar, diff_value, diff_cause, source_session_id,
                    created_at, count_date)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct InventoryCreateArgs {
  db::CreateSessionInput input;
};
TOVANEL_JSON_RECORD(InventoryCreateArgs, input)

struct InventoryUpdateArgs {
  db::UpdateLineFapticInput input;
};
TOVANEL_JSON_RECORD(InventoryUpdateArgs, input)

struct InventoryAddLineArgs {
  db::AddInventoryLineInput input;
};
TOVANEL_JSON_RECORD(InventoryAddLineArgs, input)

struct InventoryListArgs {
  std::string company_id;
  std::optional<std::int64_t> fiscal_year;
};
TOVANEL_JSON_RECORD(InventoryListArgs, company_id, fiscal_year)

struct InventoryYearArgs {
  std::string company_id;
  std::int64_t fiscal_year = 0;
};
TOVANEL_JSON_RECORD(InventoryYearArgs, company_id, fiscal_year)

struct InventoryKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(InventoryKeyArgs, id, company_id)

struct SessionArgs {
  std::string session_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(SessionArgs, session_id, company_id)

db::InventorySession create_inventory_session(const AppState& state,
                                              const InventoryCreateArgs& args) {
  return db::create_inventory_session(state.pool(), args.input);
}

std::vector<db::InventorySession> list_inventory_sessions(const AppState& state,
                                                          const InventoryListArgs& args) {
  return db::list_inventory_sessions(state.pool(), args.company_id, args.fiscal_year);
}

db::InventorySession get_inventory_session(const AppState& state, const InventoryKeyArgs& args) {
  return db::get_inventory_session(state.pool(), args.id, args.company_id);
}

void delete_inventory_session(const AppState& state, const InventoryKeyArgs& args) {
  db::delete_inventory_session(state.pool(), args.id, args.company_id);
}

std::vector<db::InventoryLine> prefill_inventory_session(const AppState& state,
                                                         const SessionArgs& args) {
  return db::prefill_inventory_session(state.pool(), args.session_id, args.company_id);
}

std::vector<db::InventoryLine> list_inventory_lines(const AppState& state,
                                                    const SessionArgs& args) {
  return db::list_inventory_lines(state.pool(), args.session_id, args.company_id);
}

db::InventoryLine update_inventory_line_faptic(const AppState& state,
                                               const InventoryUpdateArgs& args) {
  return db::update_inventory_line_faptic(state.pool(), args.input);
}

db::InventoryLine add_inventory_line(const AppState& state, const InventoryAddLineArgs& args) {
  return db::add_inventory_line(state.pool(), args.input);
}

db::InventorySession finalize_inventory_session(const AppState& state, const SessionArgs& args) {
  return db::finalize_inventory_session(state.pool(), args.session_id, args.company_id);
}

std::vector<db::RegistruInventarEntry> list_registru_inventar(const AppState& state,
                                                              const InventoryYearArgs& args) {
  return db::list_registru_inventar(state.pool(), args.company_id, args.fiscal_year);
}

void post_inventory_diffs(const AppState& state, const SessionArgs& args) {
  db::post_inventory_diffs(state.pool(), args.session_id, args.company_id);
}

}  // namespace

void register_inventory_commands(CommandRegistry& registry) {
  registry.add("create_inventory_session", create_inventory_session);
  registry.add("list_inventory_sessions", list_inventory_sessions);
  registry.add("get_inventory_session", get_inventory_session);
  registry.add("delete_inventory_session", delete_inventory_session);
  registry.add("prefill_inventory_session", prefill_inventory_session);
  registry.add("list_inventory_lines", list_inventory_lines);
  registry.add("update_inventory_line_faptic", update_inventory_line_faptic);
  registry.add("add_inventory_line", add_inventory_line);
  registry.add("finalize_inventory_session", finalize_inventory_session);
  registry.add("list_registru_inventar", list_registru_inventar);
  registry.add("post_inventory_diffs", post_inventory_diffs);
}

}  // namespace tovanel
