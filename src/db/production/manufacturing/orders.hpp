#pragma once
// Production orders: a run of a bill of materials that consumes its components from one
// warehouse and receives the finished product there at full cost (materials, labour and
// absorbed overhead). A run is one write transaction over the stock write path: the rows,
// the card's re-valuation, the STOCK notes, the product's totals and the order commit
// together, so a failed step leaves nothing behind.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct ProduceInput {
  std::string bom_id;
  std::string gestiune_id;
  std::string qty_produced;
  std::string production_date;
  std::optional<std::string> notes;
  std::optional<std::string> labour_cost;
  std::optional<std::string> overhead_cost;
  std::optional<std::string> overhead_fixed;
  std::optional<std::string> overhead_variable;
  std::optional<std::string> normal_capacity_qty;
};

struct CreatePlannedOrderInput {
  std::string bom_id;
  std::string gestiune_id;
  std::string qty_produced;
  std::string planned_date;
  std::optional<std::string> production_date;
  std::optional<std::string> notes;
  std::optional<std::string> labour_cost;
  std::optional<std::string> overhead_cost;
  std::optional<std::string> overhead_fixed;
  std::optional<std::string> overhead_variable;
  std::optional<std::string> normal_capacity_qty;
};

struct ProductieOrder {
  std::string id;
  std::string company_id;
  std::string bom_id;
  std::string product_id;
  std::string gestiune_id;
  std::string qty_produced;
  std::string production_date;
  std::string total_material_cost;
  std::string unit_cost;
  std::string labour_cost;
  std::string overhead_cost;
  std::optional<std::string> overhead_fixed;
  std::optional<std::string> overhead_variable;
  std::optional<std::string> normal_capacity_qty;
  std::string overhead_absorbed;
  std::string overhead_unabsorbed;
  std::string full_cost;
  std::string full_unit_cost;
  std::string status;
  std::optional<std::string> notes;
  std::optional<std::string> planned_date;
  std::int64_t created_at = 0;
};

struct PlannedOrderEstimate {
  std::string estimated_material_cost;
  std::string labour_cost;
  std::string overhead_absorbed;
  std::string overhead_unabsorbed;
  std::string estimated_full_cost;
};

struct OverheadAbsorption {
  util::Decimal absorbed;
  util::Decimal unabsorbed;
};

// Fixed overhead is absorbed in the ratio of the quantity to the normal capacity (at most
// all of it); variable overhead whole; without parts, the total as entered.
OverheadAbsorption compute_overhead_absorption(const util::Decimal& overhead,
                                               const std::optional<util::Decimal>& fixed,
                                               const std::optional<util::Decimal>& variable,
                                               const std::optional<util::Decimal>& capacity,
                                               const util::Decimal& qty_produced);
// Texts that do not read count as zero.
util::Decimal sum_decimal_texts(const std::vector<std::string>& texts);

// The quantity on hand of a product in one warehouse (its card's last row); zero without rows.
util::Decimal fetch_warehouse_run_qty(Connection& conn, std::string_view company_id,
                                      std::string_view product_id, std::string_view gestiune_id);

ProductieOrder fetch_production_order(Connection& conn, std::string_view order_id,
                                      std::string_view company_id);

ProductieOrder produce(Pool& pool, std::string_view company_id, const ProduceInput& input);
std::pair<ProductieOrder, PlannedOrderEstimate> create_planned_order(
    Pool& pool, std::string_view company_id, const CreatePlannedOrderInput& input);
ProductieOrder execute_order(Pool& pool, std::string_view company_id, std::string_view order_id);
ProductieOrder cancel_order(Pool& pool, std::string_view company_id, std::string_view order_id);

ProductieOrder get_productie(Pool& pool, std::string_view company_id, std::string_view order_id);
std::vector<ProductieOrder> list_productie(Pool& pool, std::string_view company_id);
std::vector<ProductieOrder> list_productie_by_status(Pool& pool, std::string_view company_id,
                                                     std::string_view status);

}  // namespace tovanel::db
