#include "db/production/manufacturing/orders.hpp"

#include <ctime>
#include <map>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/period_locks.hpp"
#include "db/production/manufacturing/bom.hpp"
#include "db/row.hpp"
#include "db/stock/gestiune.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kOrdersBadDate =
    "Data producției este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kBadPlannedDate =
    "Data planificată este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kOrdersLocked =
    "Perioada este blocată — nu puteți înregistra producție într-o lună închisă fiscal. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kOrdersBadQty = "Cantitate produsă invalidă.";
constexpr std::string_view kOrdersQtyNotPositive = "Cantitatea produsă trebuie să fie > 0.";
constexpr std::string_view kLabourNegative = "Manopera nu poate fi negativă.";
constexpr std::string_view kOverheadNegative = "Regia nu poate fi negativă.";
constexpr std::string_view kFixedNegative = "Regia fixă nu poate fi negativă.";
constexpr std::string_view kVariableNegative = "Regia variabilă nu poate fi negativă.";
constexpr std::string_view kNoComponents = "BOM-ul nu are componente.";
constexpr std::string_view kOrdersBadOutput = "output_qty BOM invalid (<=0).";
constexpr std::string_view kZeroRequirement =
    "Necesarul componentei {} este zero (cantitate '{}' în rețetă) — corectați rețeta.";
constexpr std::string_view kShort = "Stoc insuficient: {} (disponibil {}, necesar {}).";
constexpr std::string_view kOrdersAlreadyFinal =
    "Ordinul este deja finalizat. Re-executarea este interzisă (ar dubla consumul).";
constexpr std::string_view kCancelledExec =
    "Un ordin anulat nu poate fi executat. Creați un ordin nou.";
constexpr std::string_view kUnknownExec = "Status necunoscut: '{}'. Nu se poate executa.";
constexpr std::string_view kAlreadyCancelled = "Ordinul este deja anulat.";
constexpr std::string_view kFinalCancel =
    "Un ordin finalizat nu poate fi anulat direct — utilizați stornarea (rollback).";
constexpr std::string_view kUnknownCancel = "Status necunoscut: '{}'. Nu se poate anula.";

constexpr std::string_view kRollbackFailed =
    "compensation rollback FAILED after {} error — stock_ledger may be inconsistent for this "
    "order";

constexpr const char* kOrderColumns =
    "SELECT id, company_id, bom_id, product_id, gestiune_id, qty_produced, production_date, "
    "total_material_cost, unit_cost, COALESCE(labour_cost,'0') as labour_cost, "
    "COALESCE(overhead_cost,'0') as overhead_cost, overhead_fixed, overhead_variable, "
    "normal_capacity_qty, COALESCE(overhead_absorbed,'0') as overhead_absorbed, "
    "COALESCE(overhead_unabsorbed,'0') as overhead_unabsorbed, "
    "COALESCE(full_cost, total_material_cost) as full_cost, "
    "COALESCE(full_unit_cost, unit_cost) as full_unit_cost, status, notes, planned_date, "
    "created_at";
constexpr const char* kOneOrder = " FROM productie_orders WHERE id=?1 AND company_id=?2";
constexpr const char* kAllOrders =
    " FROM productie_orders WHERE company_id=?1 ORDER BY production_date DESC, created_at DESC";
constexpr const char* kOrdersByStatus =
    " FROM productie_orders WHERE company_id=?1 AND status=?2 "
    "ORDER BY production_date DESC, created_at DESC";
constexpr const char* kRunQty =
    "SELECT run_qty FROM stock_ledger WHERE company_id=?1 AND product_id=?2 AND gestiune_id=?3 "
    "ORDER BY entry_date DESC, seq DESC, created_at DESC, rowid DESC LIMIT 1";
constexpr const char* kOutValues =
    "SELECT value FROM stock_ledger WHERE company_id=?1 AND doc_ref=?2 AND direction='OUT' "
    "AND doc_type='PRODUCTION'";
constexpr const char* kAvgCost = "SELECT avg_cost FROM products WHERE id=?1 AND company_id=?2";
constexpr const char* kInsertOrder =
    "INSERT INTO productie_orders (id, company_id, bom_id, product_id, gestiune_id, qty_produced, "
    "production_date, total_material_cost, unit_cost, labour_cost, overhead_cost, overhead_fixed, "
    "overhead_variable, normal_capacity_qty, overhead_absorbed, overhead_unabsorbed, full_cost, "
    "full_unit_cost, status, notes, planned_date, created_at) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22)";
constexpr const char* kFinalizeOrder =
    "UPDATE productie_orders SET status='finalized', total_material_cost=?2, unit_cost=?3, "
    "labour_cost=?4, overhead_cost=?5, overhead_absorbed=?6, overhead_unabsorbed=?7, "
    "full_cost=?8, full_unit_cost=?9 WHERE id=?1 AND company_id=?10 "
    "AND status IN ('planned','draft','in_progress')";
constexpr const char* kCancelOrder =
    "UPDATE productie_orders SET status='cancelled' WHERE id=?1 AND company_id=?2 "
    "AND status IN ('planned','draft','in_progress')";

Decimal orders_round2(const Decimal& v) { return v.round_dp(2, RoundingMode::HalfAwayFromZero); }
std::string orders_money(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::TowardZero);
}
std::string orders_qty6(const Decimal& d) { return d.to_string_fixed(6, RoundingMode::TowardZero); }
std::optional<std::string> orders_money(const std::optional<Decimal>& d) {
  if (!d) return std::nullopt;
  return orders_money(*d);
}
std::optional<std::string> orders_qty6(const std::optional<Decimal>& d) {
  if (!d) return std::nullopt;
  return orders_qty6(*d);
}
std::int64_t orders_now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

ProductieOrder orders_read_order(const Statement& st) {
  ProductieOrder o;
  o.id = text(st, 0, "id");
  o.company_id = text(st, 1, "company_id");
  o.bom_id = text(st, 2, "bom_id");
  o.product_id = text(st, 3, "product_id");
  o.gestiune_id = text(st, 4, "gestiune_id");
  o.qty_produced = text(st, 5, "qty_produced");
  o.production_date = text(st, 6, "production_date");
  o.total_material_cost = text(st, 7, "total_material_cost");
  o.unit_cost = text(st, 8, "unit_cost");
  o.labour_cost = text(st, 9, "labour_cost");
  o.overhead_cost = text(st, 10, "overhead_cost");
  o.overhead_fixed = st.optional_text(11);
  o.overhead_variable = st.optional_text(12);
  o.normal_capacity_qty = st.optional_text(13);
  o.overhead_absorbed = text(st, 14, "overhead_absorbed");
  o.overhead_unabsorbed = text(st, 15, "overhead_unabsorbed");
  o.full_cost = text(st, 16, "full_cost");
  o.full_unit_cost = text(st, 17, "full_unit_cost");
  o.status = text(st, 18, "status");
  o.notes = st.optional_text(19);
  o.planned_date = st.optional_text(20);
  o.created_at = int64(st, 21, "created_at");
  return o;
}

std::vector<ProductieOrder> orders_list_orders(Pool& pool, const char* tail,
                                               std::string_view company_id,
                                               std::optional<std::string_view> status) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kOrderColumns) + tail);
  st.bind(1, company_id);
  if (status) st.bind(2, *status);
  std::vector<ProductieOrder> out;
  while (st.step()) out.push_back(orders_read_order(st));
  return out;
}

// The figures a run is costed with, read and checked before anything is written.
struct RunFigures {
  Decimal qty;
  Decimal labour;
  Decimal overhead;
  std::optional<Decimal> fixed;
  std::optional<Decimal> variable;
  std::optional<Decimal> capacity;
};

Decimal read_qty_produced(std::string_view text) {
  const auto qty = read_decimal_text(text);
  if (!qty) throw AppError::validation(std::string(kOrdersBadQty));
  if (*qty <= Decimal()) throw AppError::validation(std::string(kOrdersQtyNotPositive));
  return *qty;
}

RunFigures read_figures(std::string_view qty_text, const std::optional<std::string>& labour,
                        const std::optional<std::string>& overhead,
                        const std::optional<std::string>& fixed,
                        const std::optional<std::string>& variable,
                        const std::optional<std::string>& capacity) {
  RunFigures f;
  f.qty = read_qty_produced(qty_text);
  f.labour = parse_optional_decimal(labour).value_or(Decimal());
  f.overhead = parse_optional_decimal(overhead).value_or(Decimal());
  f.fixed = parse_optional_decimal(fixed);
  f.variable = parse_optional_decimal(variable);
  f.capacity = parse_optional_decimal(capacity);
  const Decimal zero;
  if (f.labour < zero) throw AppError::validation(std::string(kLabourNegative));
  if (f.overhead < zero) throw AppError::validation(std::string(kOverheadNegative));
  if (f.fixed && *f.fixed < zero) throw AppError::validation(std::string(kFixedNegative));
  if (f.variable && *f.variable < zero) throw AppError::validation(std::string(kVariableNegative));
  return f;
}

void require_production_date(Connection& conn, std::string_view company_id, std::string_view date) {
  // The date orders the stock card, so it must be a real calendar day.
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(kOrdersBadDate));
  if (check_period_lock(conn, company_id, date.substr(0, 7), Booking::kLedger))
    throw AppError::validation(std::string(kOrdersLocked));
}

Decimal bom_output(const FetchedBom& bom) {
  if (bom.lines.empty()) throw AppError::validation(std::string(kNoComponents));
  const Decimal output = read_decimal_text(bom.bom.output_qty).value_or(Decimal());
  if (output <= Decimal()) throw AppError::validation(std::string(kOrdersBadOutput));
  return output;
}

// Each line's quantity for the run, to six decimals as the stock card keeps quantities; a
// line that comes to nothing is refused before anything moves.
std::vector<Decimal> line_requirements(const FetchedBom& bom, const Decimal& scale) {
  std::vector<Decimal> out;
  for (const auto& line : bom.lines) {
    const Decimal qty = read_decimal_text(line.qty).value_or(Decimal());
    const Decimal need = (qty * scale).round_dp(6, RoundingMode::HalfAwayFromZero);
    if (need <= Decimal()) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kZeroRequirement), line.component_product_id, line.qty));
    }
    out.push_back(need);
  }
  return out;
}

void check_availability(Connection& conn, std::string_view company_id, std::string_view gestiune_id,
                        const FetchedBom& bom, const std::vector<Decimal>& needs) {
  std::map<std::string, Decimal> total;  // ordered by product id, byte by byte
  for (std::size_t i = 0; i < bom.lines.size(); ++i)
    total[bom.lines[i].component_product_id] += needs[i];
  for (const auto& [product, need] : total) {
    const Decimal on_hand = fetch_warehouse_run_qty(conn, company_id, product, gestiune_id);
    if (on_hand < need) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kShort), product, orders_qty6(on_hand), orders_qty6(need)));
    }
  }
}

struct RunCosts {
  Decimal material;
  Decimal absorbed;
  Decimal unabsorbed;
  Decimal full;
  Decimal full_unit;
  Decimal material_unit;
};

RunCosts cost_run(const RunFigures& f, const Decimal& material) {
  const OverheadAbsorption oh =
      compute_overhead_absorption(f.overhead, f.fixed, f.variable, f.capacity, f.qty);
  RunCosts c;
  c.material = material;
  c.absorbed = oh.absorbed;
  c.unabsorbed = oh.unabsorbed;
  c.full = orders_round2(material + f.labour + oh.absorbed);
  c.full_unit = orders_round2(c.full / f.qty);
  c.material_unit = orders_round2(material / f.qty);
  return c;
}

// Where a run stands, named in the log when undoing it fails.
struct RunStage {
  std::string_view what = "component stock OUT (record_movement)";
};

// The writes of one run: components out, the finished good in at its full cost. The IN
// row carries the full cost as its document value, so the card, its later re-valuations,
// the row's STOCK note and the product's totals all keep it.
RunCosts run_production(Connection& conn, std::string_view company_id, std::string_view order_id,
                        const FetchedBom& bom, const std::vector<Decimal>& needs,
                        std::string_view gestiune_id, std::string_view date,
                        const RunFigures& figures, RunStage& stage) {
  const std::string gest(gestiune_id);
  for (std::size_t i = 0; i < bom.lines.size(); ++i) {
    record_movement(
        conn,
        {std::string(company_id), bom.lines[i].component_product_id, std::string(date),
         orders_qty6(needs[i]), std::nullopt, "PRODUCTION", std::string(order_id), gest},
        Dir::Out);
  }
  stage.what = "material-cost aggregation query";
  std::vector<std::string> values;
  {
    auto st = conn.prepare(kOutValues);
    st.bind(1, company_id).bind(2, order_id);
    while (st.step()) values.push_back(st.text(0));
  }
  const RunCosts costs = cost_run(figures, sum_decimal_texts(values));
  stage.what = "finished-good stock IN (record_movement)";
  record_movement(
      conn,
      {std::string(company_id), bom.bom.product_id, std::string(date), orders_qty6(figures.qty),
       orders_money(costs.full_unit), "PRODUCTION", std::string(order_id), gest},
      Dir::In, {costs.full, std::nullopt});
  return costs;
}

// Undoes the run's transaction; only a rollback that itself fails is logged.
void compensate(Connection& conn, const RunStage& stage, std::string_view order_id) {
  if (!conn.in_transaction()) return;
  try {
    conn.exec("ROLLBACK");
  } catch (const std::exception& e) {
    log::error(fmt::format("{}::db::productie", log::kTargetLib),
               fmt::format(fmt::runtime(kRollbackFailed), stage.what),
               {{"error", e.what()}, {"order_id", std::string(order_id)}});
  }
}

}  // namespace

OverheadAbsorption compute_overhead_absorption(const Decimal& overhead,
                                               const std::optional<Decimal>& fixed,
                                               const std::optional<Decimal>& variable,
                                               const std::optional<Decimal>& capacity,
                                               const Decimal& qty_produced) {
  const Decimal zero;
  if (!fixed && !variable) return {overhead, zero};
  const Decimal var = variable.value_or(zero);
  if (fixed && capacity && *capacity > zero) {
    Decimal ratio = qty_produced / *capacity;
    if (ratio > Decimal(1)) ratio = Decimal(1);
    const Decimal absorbed_fixed = orders_round2(*fixed * ratio);
    return {orders_round2(absorbed_fixed + var), orders_round2(*fixed - absorbed_fixed)};
  }
  return {orders_round2(fixed.value_or(zero) + var), zero};
}

Decimal sum_decimal_texts(const std::vector<std::string>& texts) {
  Decimal sum;
  for (const auto& t : texts) sum += read_decimal_text(t).value_or(Decimal());
  return sum;
}

Decimal fetch_warehouse_run_qty(Connection& conn, std::string_view company_id,
                                std::string_view product_id, std::string_view gestiune_id) {
  auto st = conn.cached(kRunQty);
  st.bind(1, company_id).bind(2, product_id).bind(3, gestiune_id);
  if (!st.step()) return Decimal();
  return read_decimal_text(st.text(0)).value_or(Decimal());
}

ProductieOrder fetch_production_order(Connection& conn, std::string_view order_id,
                                      std::string_view company_id) {
  auto st = conn.prepare(std::string(kOrderColumns) + kOneOrder);
  st.bind(1, order_id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return orders_read_order(st);
}

ProductieOrder produce(Pool& pool, std::string_view company_id, const ProduceInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  require_production_date(*conn, company_id, input.production_date);
  const RunFigures figures =
      read_figures(input.qty_produced, input.labour_cost, input.overhead_cost, input.overhead_fixed,
                   input.overhead_variable, input.normal_capacity_qty);
  const FetchedBom bom = fetch_bom(*conn, company_id, input.bom_id);
  if (bom.lines.empty()) throw AppError::validation(std::string(kNoComponents));
  if (!check_gestiune_exists(*conn, company_id, input.gestiune_id)) throw AppError::not_found();
  const Decimal output = bom_output(bom);
  const auto needs = line_requirements(bom, figures.qty / output);
  check_availability(*conn, company_id, input.gestiune_id, bom, needs);

  const std::string order_id = util::uuid_v7();
  RunStage stage;
  try {
    const RunCosts c = run_production(*conn, company_id, order_id, bom, needs, input.gestiune_id,
                                      input.production_date, figures, stage);
    stage.what = "productie_orders INSERT";
    conn->prepare(kInsertOrder)
        .bind(1, order_id)
        .bind(2, company_id)
        .bind(3, input.bom_id)
        .bind(4, bom.bom.product_id)
        .bind(5, input.gestiune_id)
        .bind(6, orders_qty6(figures.qty))
        .bind(7, input.production_date)
        .bind(8, orders_money(c.material))
        .bind(9, orders_money(c.material_unit))
        .bind(10, orders_money(figures.labour))
        .bind(11, orders_money(figures.overhead))
        .bind(12, orders_money(figures.fixed))
        .bind(13, orders_money(figures.variable))
        .bind(14, orders_qty6(figures.capacity))
        .bind(15, orders_money(c.absorbed))
        .bind(16, orders_money(c.unabsorbed))
        .bind(17, orders_money(c.full))
        .bind(18, orders_money(c.full_unit))
        .bind(19, "finalized")
        .bind(20, input.notes)
        .bind_null(21)
        .bind(22, orders_now_seconds())
        .exec();
    ProductieOrder out = fetch_production_order(*conn, order_id, company_id);
    tx.commit();
    return out;
  } catch (...) {
    compensate(*conn, stage, order_id);
    throw;
  }
}

std::pair<ProductieOrder, PlannedOrderEstimate> create_planned_order(
    Pool& pool, std::string_view company_id, const CreatePlannedOrderInput& input) {
  const RunFigures figures =
      read_figures(input.qty_produced, input.labour_cost, input.overhead_cost, input.overhead_fixed,
                   input.overhead_variable, input.normal_capacity_qty);
  if (!util::parse_iso_date(input.planned_date))
    throw AppError::validation(std::string(kBadPlannedDate));
  if (input.production_date && !util::parse_iso_date(*input.production_date))
    throw AppError::validation(std::string(kOrdersBadDate));

  auto conn = pool.acquire();
  Transaction tx(*conn);
  const FetchedBom bom = fetch_bom(*conn, company_id, input.bom_id);
  if (bom.lines.empty()) throw AppError::validation(std::string(kNoComponents));
  if (!check_gestiune_exists(*conn, company_id, input.gestiune_id)) throw AppError::not_found();
  const Decimal output = bom_output(bom);
  const auto needs = line_requirements(bom, figures.qty / output);

  // An estimate at the components' running average cost; the execution costs it again.
  Decimal material;
  for (std::size_t i = 0; i < bom.lines.size(); ++i) {
    auto st = conn->cached(kAvgCost);
    st.bind(1, bom.lines[i].component_product_id).bind(2, company_id);
    const Decimal avg = st.step() ? read_decimal_text(st.text(0)).value_or(Decimal()) : Decimal();
    material += orders_round2(needs[i] * avg);
  }
  const RunCosts c = cost_run(figures, material);

  const std::string order_id = util::uuid_v7();
  conn->prepare(kInsertOrder)
      .bind(1, order_id)
      .bind(2, company_id)
      .bind(3, input.bom_id)
      .bind(4, bom.bom.product_id)
      .bind(5, input.gestiune_id)
      .bind(6, orders_qty6(figures.qty))
      .bind(7, input.production_date.value_or(input.planned_date))
      .bind(8, "0.00")
      .bind(9, "0.00")
      .bind(10, orders_money(figures.labour))
      .bind(11, orders_money(figures.overhead))
      .bind(12, orders_money(figures.fixed))
      .bind(13, orders_money(figures.variable))
      .bind(14, orders_qty6(figures.capacity))
      .bind(15, orders_money(c.absorbed))
      .bind(16, orders_money(c.unabsorbed))
      .bind(17, "0.00")
      .bind(18, "0.00")
      .bind(19, "planned")
      .bind(20, input.notes)
      .bind(21, input.planned_date)
      .bind(22, orders_now_seconds())
      .exec();
  ProductieOrder order = fetch_production_order(*conn, order_id, company_id);
  tx.commit();
  return {std::move(order),
          PlannedOrderEstimate{orders_money(c.material), orders_money(figures.labour),
                               orders_money(c.absorbed), orders_money(c.unabsorbed),
                               orders_money(c.full)}};
}

ProductieOrder execute_order(Pool& pool, std::string_view company_id, std::string_view order_id) {
  auto conn = pool.acquire();
  // The write lock comes first: a second execution waits, then finds the order finalized.
  Transaction tx(*conn);
  const ProductieOrder order = fetch_production_order(*conn, order_id, company_id);
  require_production_date(*conn, company_id, order.production_date);
  if (order.status == "finalized") throw AppError::validation(std::string(kOrdersAlreadyFinal));
  if (order.status == "cancelled") throw AppError::validation(std::string(kCancelledExec));
  if (order.status != "planned" && order.status != "draft" && order.status != "in_progress")
    throw AppError::validation(fmt::format(fmt::runtime(kUnknownExec), order.status));
  const RunFigures figures =
      read_figures(order.qty_produced, order.labour_cost, order.overhead_cost, order.overhead_fixed,
                   order.overhead_variable, order.normal_capacity_qty);
  // The bill as it is now: its lines, output and finished product.
  const FetchedBom bom = fetch_bom(*conn, company_id, order.bom_id);
  const Decimal output = bom_output(bom);
  const auto needs = line_requirements(bom, figures.qty / output);
  check_availability(*conn, company_id, order.gestiune_id, bom, needs);

  RunStage stage;
  try {
    const RunCosts c = run_production(*conn, company_id, order.id, bom, needs, order.gestiune_id,
                                      order.production_date, figures, stage);
    stage.what = "productie_orders finalize UPDATE";
    if (conn->prepare(kFinalizeOrder)
            .bind(1, order.id)
            .bind(2, orders_money(c.material))
            .bind(3, orders_money(c.material_unit))
            .bind(4, orders_money(figures.labour))
            .bind(5, orders_money(figures.overhead))
            .bind(6, orders_money(c.absorbed))
            .bind(7, orders_money(c.unabsorbed))
            .bind(8, orders_money(c.full))
            .bind(9, orders_money(c.full_unit))
            .bind(10, company_id)
            .exec() != 1)
      throw AppError::validation(std::string(kOrdersAlreadyFinal));
    ProductieOrder out = fetch_production_order(*conn, order.id, company_id);
    tx.commit();
    return out;
  } catch (...) {
    compensate(*conn, stage, order.id);
    throw;
  }
}

ProductieOrder cancel_order(Pool& pool, std::string_view company_id, std::string_view order_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const ProductieOrder order = fetch_production_order(*conn, order_id, company_id);
  if (order.status == "cancelled") throw AppError::validation(std::string(kAlreadyCancelled));
  if (order.status == "finalized") throw AppError::validation(std::string(kFinalCancel));
  if (order.status != "planned" && order.status != "draft" && order.status != "in_progress")
    throw AppError::validation(fmt::format(fmt::runtime(kUnknownCancel), order.status));
  if (conn->prepare(kCancelOrder).bind(1, order_id).bind(2, company_id).exec() != 1)
    throw AppError::validation(std::string(kFinalCancel));
  ProductieOrder out = fetch_production_order(*conn, order_id, company_id);
  tx.commit();
  return out;
}

ProductieOrder get_productie(Pool& pool, std::string_view company_id, std::string_view order_id) {
  auto conn = pool.acquire();
  return fetch_production_order(*conn, order_id, company_id);
}

std::vector<ProductieOrder> list_productie(Pool& pool, std::string_view company_id) {
  return orders_list_orders(pool, kAllOrders, company_id, std::nullopt);
}

std::vector<ProductieOrder> list_productie_by_status(Pool& pool, std::string_view company_id,
                                                     std::string_view status) {
  return orders_list_orders(pool, kOrdersByStatus, company_id, status);
}

}  // namespace tovanel::db
