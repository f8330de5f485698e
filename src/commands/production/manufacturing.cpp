#include "commands/production/manufacturing.hpp"

#include "db/production/manufacturing/bom.hpp"
#include "db/production/manufacturing/orders.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Bom, id, company_id, product_id, name, output_qty, active, created_at)
TOVANEL_JSON_RECORD(BomLine, id, bom_id, component_product_id, qty, um, line_no)
TOVANEL_JSON_RECORD(BomWithLines, id, company_id, product_id, name, output_qty, active, created_at,
                    lines)
TOVANEL_JSON_RECORD(BomLineInput, component_product_id, qty, um, line_no)
TOVANEL_JSON_RECORD(BomInput, product_id, name, output_qty, lines)
TOVANEL_JSON_RECORD(ProduceInput, bom_id, gestiune_id, qty_produced, production_date, notes,
                    labour_cost, overhead_cost, overhead_fixed, overhead_variable,
                    normal_capacity_qty)
TOVANEL_JSON_RECORD(CreatePlannedOrderInput, bom_id, gestiune_id, qty_produced, planned_date,
                    production_date, notes, labour_cost, overhead_cost, overhead_fixed,
                    overhead_variable, normal_capacity_qty)
TOVANEL_JSON_RECORD(ProductieOrder, id, company_id, bom_id, product_id, gestiune_id, qty_produced,
                    production_date, total_material_cost, unit_cost, labour_cost, overhead_cost,
                    overhead_fixed, overhead_variable, normal_capacity_qty, overhead_absorbed,
                    overhead_unabsorbed, full_cost, full_unit_cost, status, notes, planned_date,
                    created_at)
TOVANEL_JSON_RECORD(PlannedOrderEstimate, estimated_material_cost, labour_cost, overhead_absorbed,
                    overhead_unabsorbed, estimated_full_cost)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct ProductieCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(ProductieCompanyArgs, company_id)

struct BomArgs {
  std::string company_id;
  std::string bom_id;
};
TOVANEL_JSON_RECORD(BomArgs, company_id, bom_id)

struct CreateBomArgs {
  std::string company_id;
  db::BomInput input;
};
TOVANEL_JSON_RECORD(CreateBomArgs, company_id, input)

struct UpdateBomArgs {
  std::string company_id;
  std::string bom_id;
  db::BomInput input;
};
TOVANEL_JSON_RECORD(UpdateBomArgs, company_id, bom_id, input)

struct ProduceArgs {
  std::string company_id;
  db::ProduceInput input;
};
TOVANEL_JSON_RECORD(ProduceArgs, company_id, input)

struct PlannedArgs {
  std::string company_id;
  db::CreatePlannedOrderInput input;
};
TOVANEL_JSON_RECORD(PlannedArgs, company_id, input)

struct OrderArgs {
  std::string company_id;
  std::string order_id;
};
TOVANEL_JSON_RECORD(OrderArgs, company_id, order_id)

struct ProductieStatusArgs {
  std::string company_id;
  std::string status;
};
TOVANEL_JSON_RECORD(ProductieStatusArgs, company_id, status)

db::BomWithLines create_bom(const AppState& state, const CreateBomArgs& a) {
  return db::create_bom(state.pool(), a.company_id, a.input);
}
std::vector<db::Bom> list_bom(const AppState& state, const ProductieCompanyArgs& a) {
  return db::list_bom(state.pool(), a.company_id);
}
db::BomWithLines update_bom(const AppState& state, const UpdateBomArgs& a) {
  return db::update_bom(state.pool(), a.company_id, a.bom_id, a.input);
}
util::Json delete_bom(const AppState& state, const BomArgs& a) {
  db::delete_bom(state.pool(), a.company_id, a.bom_id);
  return util::Json();
}
db::BomWithLines get_bom(const AppState& state, const BomArgs& a) {
  return db::get_bom(state.pool(), a.company_id, a.bom_id);
}
db::ProductieOrder produce(const AppState& state, const ProduceArgs& a) {
  return db::produce(state.pool(), a.company_id, a.input);
}
util::Json create_planned_order(const AppState& state, const PlannedArgs& a) {
  const auto [order, estimate] = db::create_planned_order(state.pool(), a.company_id, a.input);
  util::Json out = util::Json::array();
  out.push_back(order);
  out.push_back(estimate);
  return out;
}
db::ProductieOrder execute_order(const AppState& state, const OrderArgs& a) {
  return db::execute_order(state.pool(), a.company_id, a.order_id);
}
db::ProductieOrder cancel_order(const AppState& state, const OrderArgs& a) {
  return db::cancel_order(state.pool(), a.company_id, a.order_id);
}
db::ProductieOrder get_productie(const AppState& state, const OrderArgs& a) {
  return db::get_productie(state.pool(), a.company_id, a.order_id);
}
std::vector<db::ProductieOrder> list_productie(const AppState& state,
                                               const ProductieCompanyArgs& a) {
  return db::list_productie(state.pool(), a.company_id);
}
std::vector<db::ProductieOrder> list_productie_by_status(const AppState& state,
                                                         const ProductieStatusArgs& a) {
  return db::list_productie_by_status(state.pool(), a.company_id, a.status);
}

}  // namespace

void register_manufacturing_commands(CommandRegistry& registry) {
  registry.add("create_bom", create_bom);
  registry.add("list_bom", list_bom);
  registry.add("update_bom", update_bom);
  registry.add("delete_bom", delete_bom);
  registry.add("get_bom", get_bom);
  registry.add("produce", produce);
  registry.add("create_planned_order", create_planned_order);
  registry.add("execute_order", execute_order);
  registry.add("cancel_order", cancel_order);
  registry.add("get_productie", get_productie);
  registry.add("list_productie", list_productie);
  registry.add("list_productie_by_status", list_productie_by_status);
}

}  // namespace tovanel
