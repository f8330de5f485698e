#include <atomic>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "db/production/manufacturing/bom.hpp"
#include "db/production/manufacturing/orders.hpp"
#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

using util::Decimal;

class Production : public testing::StockDb {
 protected:
  Production() {
    warehouse("g1");
    product("fg", "CMP", "345");
    product("m1", "CMP", "301");
    product("m2", "FIFO", "302");
  }

  db::BomInput bill(const std::string& output,
                    std::vector<std::pair<std::string, std::string>> lines) {
    db::BomInput in{"fg", "Reteta", output, {}};
    std::int64_t n = 0;
    for (auto& [p, q] : lines) in.lines.push_back({p, q, "buc", ++n});
    return in;
  }

  db::ProduceInput run(const std::string& bom_id, const std::string& qty) {
    db::ProduceInput in;
    in.bom_id = bom_id;
    in.gestiune_id = "g1";
    in.qty_produced = qty;
    in.production_date = "2025-04-10";
    return in;
  }

  std::string refused(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppError& e) {
      return e.kind() == ErrorKind::NotFound ? "<not found>" : e.text();
    }
    return "<passed>";
  }

  std::int64_t count(const std::string& table) {
    return db.scalar("SELECT COUNT(*) FROM " + table);
  }
};

TEST_F(Production, BillsAreStoredWithSixDecimalsAndRefusedWhole) {
  const auto made = db::create_bom(pool, kA, bill(" 1e1 ", {{"m1", "0.1234567"}, {"m2", "2"}}));
  EXPECT_EQ(made.output_qty, "10.000000");
  ASSERT_EQ(made.lines.size(), 2u);
  EXPECT_EQ(made.lines[0].qty, "0.123456");
  EXPECT_EQ(made.lines[1].um, "buc");

  struct Bad {
    db::BomInput in;
    const char* message;
  };
  const Bad cases[] = {
      {bill("abc", {{"m1", "1"}}), "output_qty invalid."},
      {bill("0", {{"m1", "1"}}), "Cantitatea produsă per rețetă trebuie să fie > 0."},
      {bill("1", {}), "BOM-ul trebuie să conțină cel puțin o componentă."},
      {bill("1", {{"m1", "1"}, {"m2", "x"}}), "Cantitate componentă invalidă."},
      {bill("1", {{"m1", "1"}, {"m2", "-1"}}), "Cantitatea componentei trebuie să fie > 0."},
      {bill("1", {{"m1", "1"}, {"nope", "1"}}), "<not found>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refused([&] { db::create_bom(pool, kA, c.in); }), c.message);
    EXPECT_EQ(refused([&] { db::update_bom(pool, kA, made.id, c.in); }), c.message);
  }
  // A failing line insert leaves neither a new bill nor a half-replaced one.
  db.exec(
      "CREATE TRIGGER fail_line BEFORE INSERT ON bom_lines WHEN NEW.line_no = 2 "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::create_bom(pool, kA, bill("1", {{"m1", "1"}, {"m2", "1"}})), AppError);
  EXPECT_THROW(db::update_bom(pool, kA, made.id, bill("3", {{"m2", "1"}, {"m1", "1"}})), AppError);
  db.exec("DROP TRIGGER fail_line");
  EXPECT_EQ(count("bom"), 1);
  const auto kept = db::get_bom(pool, kA, made.id);
  EXPECT_EQ(kept.output_qty, "10.000000");
  ASSERT_EQ(kept.lines.size(), 2u);
  EXPECT_EQ(kept.lines[0].id, made.lines[0].id);

  auto reordered = bill("2", {{"m1", "1"}, {"m2", "1"}});
  reordered.lines[0].line_no = 3;
  const auto updated = db::update_bom(pool, kA, made.id, reordered);
  EXPECT_EQ(updated.lines[0].line_no, 3);
  EXPECT_NE(updated.lines[0].id, made.lines[0].id);
  EXPECT_EQ(db::get_bom(pool, kA, made.id).lines[0].component_product_id, "m2");
  EXPECT_THROW(db::get_bom(pool, kB, made.id), AppError);
  EXPECT_EQ(db::list_bom(pool, kA).size(), 1u);
}

TEST_F(Production, OverheadAbsorption) {
  struct Case {
    const char *overhead, *fixed, *variable, *capacity, *qty, *absorbed, *unabsorbed;
  };
  const Case cases[] = {
      {"500", nullptr, nullptr, "1000", "800", "500", "0"},
      {"123.456", nullptr, nullptr, nullptr, "1", "123.456", "0"},
      {"500", "300", "200", "1000", "800", "440.00", "60.00"},
      {"500", "300", "200", "1000", "1200", "500.00", "0.00"},
      {"0", "300", nullptr, nullptr, "5", "300.00", "0"},
      {"0", "300", nullptr, "-5", "5", "300.00", "0"},
      {"0", "100", nullptr, "3", "1", "33.33", "66.67"},
      {"0", "200", "0", "1000", "500", "100.00", "100.00"},
      {"0", nullptr, "200", "10", "1000", "200.00", "0"},
      {"0", "1000", nullptr, "100", "80", "800.00", "200.00"},
  };
  auto opt = [](const char* s) -> std::optional<Decimal> {
    if (!s) return std::nullopt;
    return *Decimal::parse(s);
  };
  for (const auto& c : cases) {
    const auto r =
        db::compute_overhead_absorption(*Decimal::parse(c.overhead), opt(c.fixed), opt(c.variable),
                                        opt(c.capacity), *Decimal::parse(c.qty));
    EXPECT_EQ(r.absorbed, *Decimal::parse(c.absorbed)) << c.fixed << " " << c.qty;
    EXPECT_EQ(r.unabsorbed, *Decimal::parse(c.unabsorbed)) << c.fixed << " " << c.qty;
  }
}

TEST_F(Production, ARunConsumesScaledRequirementsAndReceivesTheFullCost) {
  in("m1", "2025-04-01", "100", "10.00", "g1");
  in("m2", "2025-04-01", "10", "4.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("2", {{"m1", "3"}, {"m2", "0.125"}}));
  auto r = run(b.id, "5");
  r.labour_cost = "10.999";
  r.overhead_fixed = "1000";
  r.normal_capacity_qty = "100";
  const auto order = db::produce(pool, kA, r);
  // 3 x 2.5 = 7.5 of m1 at 10.00; 0.125 x 2.5 = 0.3125 of m2 at 4.00 (1.25).
  const auto m1 = card("m1", "g1");
  ASSERT_EQ(m1.size(), 2u);
  EXPECT_EQ(m1[1].qty, "7.500000");
  EXPECT_EQ(card("m2", "g1")[1].qty, "0.312500");
  EXPECT_EQ(order.total_material_cost, "76.25");
  EXPECT_EQ(order.labour_cost, "10.99");
  EXPECT_EQ(order.overhead_absorbed, "50.00");
  EXPECT_EQ(order.overhead_unabsorbed, "950.00");
  EXPECT_EQ(order.full_cost, "137.25");  // 76.25 + 10.999 + 50 rounded
  EXPECT_EQ(order.full_unit_cost, "27.45");
  EXPECT_EQ(order.unit_cost, "15.25");
  EXPECT_EQ(order.status, "finalized");
  EXPECT_FALSE(order.planned_date.has_value());
  const auto fg = card("fg", "g1");
  ASSERT_EQ(fg.size(), 1u);
  EXPECT_EQ(fg[0].value, "137.25");
  EXPECT_EQ(balance("345"), "137.25");
  EXPECT_EQ(balance("711"), "-137.25");
  EXPECT_EQ(balance("601"), "-925.00");  // 1,000.00 received, 75.00 consumed
  expect_ledger_matches_cards();
  EXPECT_EQ(db::get_productie(pool, kA, order.id).full_cost, "137.25");

  // 0.125 per 2 for 3 produced needs 0.1875, not 0.19.
  const auto b2 = db::create_bom(pool, kA, bill("2", {{"m2", "0.125"}}));
  db::produce(pool, kA, run(b2.id, "3"));
  EXPECT_EQ(card("m2", "g1").back().qty, "0.187500");
}

TEST_F(Production, TheFullCostStaysOnTheCardThroughLaterMovements) {
  in("m1", "2025-04-01", "1000", "1.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("1200", {{"m1", "1000"}}));
  auto r = run(b.id, "1200");
  r.labour_cost = "200";
  r.overhead_fixed = "300";
  r.overhead_variable = "200";
  r.normal_capacity_qty = "1000";
  const auto order = db::produce(pool, kA, r);
  EXPECT_EQ(order.full_cost, "1700.00");
  EXPECT_EQ(order.full_unit_cost, "1.42");
  out("fg", "2025-04-20", "200", "g1");
  in("fg", "2025-04-05", "10", "1.00", "g1");  // dated before: the card is valued again
  const auto fg = card("fg", "g1");
  ASSERT_EQ(fg.size(), 3u);
  EXPECT_EQ(fg[1].value, "1700.00");  // not 1.42 x 1,200 = 1,704.00
  EXPECT_EQ(fg[1].run_value, "1710.00");
  expect_ledger_matches_cards();
}

TEST_F(Production, AFailedRunLeavesStockNotesCacheAndOrdersAsTheyWere) {
  in("m1", "2025-04-01", "10", "10.00", "g1");
  in("fg", "2025-04-01", "2", "5.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("1", {{"m1", "2"}}));
  const auto before_rows = count("stock_ledger");
  const auto before_notes = count("gl_journal");
  const std::string cache =
      text("SELECT stock_value || '/' || stock_qty FROM products WHERE id='m1'");
  const char* triggers[] = {
      "CREATE TRIGGER inj BEFORE INSERT ON stock_ledger WHEN NEW.direction='IN' "
      "AND NEW.doc_type='PRODUCTION' BEGIN SELECT RAISE(ABORT, 'injected'); END",
      "CREATE TRIGGER inj BEFORE INSERT ON gl_journal WHEN NEW.source_type='STOCK' AND "
      "NEW.transaction_date='2025-04-10' AND (SELECT COUNT(*) FROM stock_ledger WHERE "
      "doc_type='PRODUCTION' AND direction='IN') > 0 BEGIN SELECT RAISE(ABORT, 'injected'); END",
      "CREATE TRIGGER inj BEFORE UPDATE OF stock_value ON products WHEN NEW.id='fg' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END",
      "CREATE TRIGGER inj BEFORE INSERT ON productie_orders "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END",
  };
  for (const char* trigger : triggers) {
    db.exec(trigger);
    EXPECT_THROW(db::produce(pool, kA, run(b.id, "3")), AppError) << trigger;
    db.exec("DROP TRIGGER inj");
    EXPECT_EQ(count("stock_ledger"), before_rows) << trigger;
    EXPECT_EQ(count("gl_journal"), before_notes) << trigger;
    EXPECT_EQ(count("productie_orders"), 0) << trigger;
    EXPECT_EQ(text("SELECT stock_value || '/' || stock_qty FROM products WHERE id='m1'"), cache);
    EXPECT_EQ(text("SELECT stock_value FROM products WHERE id='fg'"), "10.00");
  }
  expect_ledger_matches_cards();
}

TEST_F(Production, RefusalsComeBeforeAnyWrite) {
  in("m1", "2025-04-01", "1", "10.00", "g1");
  in("m2", "2025-04-01", "1", "10.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("2", {{"m2", "3"}, {"m1", "3"}}));
  const auto tiny = db::create_bom(pool, kA, bill("1", {{"m1", "0.0000001"}}));
  lock("2025-03");
  struct Case {
    std::function<void(db::ProduceInput&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](auto& r) { r.production_date = "24-05-2024"; },
       "Data producției este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {[](auto& r) { r.production_date = "2025-04-31"; },
       "Data producției este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {[](auto& r) { r.production_date = "2025-03-10"; },
       "Perioada este blocată — nu puteți înregistra producție într-o lună închisă fiscal. "
       "Deblocați perioada pentru a înregistra o corecție."},
      {[](auto& r) { r.qty_produced = "abc"; }, "Cantitate produsă invalidă."},
      {[](auto& r) { r.qty_produced = "0"; }, "Cantitatea produsă trebuie să fie > 0."},
      {[](auto& r) { r.labour_cost = "-1"; }, "Manopera nu poate fi negativă."},
      {[](auto& r) { r.overhead_cost = "-1"; }, "Regia nu poate fi negativă."},
      {[](auto& r) { r.overhead_fixed = "-1"; }, "Regia fixă nu poate fi negativă."},
      {[](auto& r) { r.overhead_variable = "-1"; }, "Regia variabilă nu poate fi negativă."},
      {[](auto& r) { r.gestiune_id = "nope"; }, "<not found>"},
      // Both short: the product id that sorts first is named.
      {[](auto&) {}, "Stoc insuficient: m1 (disponibil 1.000000, necesar 3.000000)."},
      {[&](auto& r) { r.bom_id = tiny.id; },
       "Necesarul componentei m1 este zero (cantitate '0.000000' în rețetă) — corectați "
       "rețeta."},
  };
  for (const auto& c : cases) {
    auto r = run(b.id, "2");
    c.change(r);
    EXPECT_EQ(refused([&] { db::produce(pool, kA, r); }), c.message);
  }
  EXPECT_EQ(count("stock_ledger"), 2);
  EXPECT_EQ(count("productie_orders"), 0);
}

TEST_F(Production, PlannedOrdersAreCheckedEstimatedAndExecutedOnce) {
  in("m1", "2025-04-01", "100", "10.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("2", {{"m1", "0.333"}}));
  db::CreatePlannedOrderInput p;
  p.bom_id = b.id;
  p.gestiune_id = "g1";
  p.qty_produced = "3";
  p.planned_date = "2025-04-10";
  p.overhead_cost = "100";
  const auto [order, estimate] = db::create_planned_order(pool, kA, p);
  EXPECT_EQ(order.status, "planned");
  EXPECT_EQ(order.production_date, "2025-04-10");
  EXPECT_EQ(order.full_cost, "0.00");
  EXPECT_EQ(estimate.estimated_material_cost, "5.00");  // 0.4995 at 10.00
  EXPECT_EQ(estimate.estimated_full_cost, "105.00");
  EXPECT_EQ(count("stock_ledger"), 1);

  struct Case {
    std::function<void(db::CreatePlannedOrderInput&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](auto& x) { x.labour_cost = "-5"; }, "Manopera nu poate fi negativă."},
      {[](auto& x) { x.overhead_cost = "-5"; }, "Regia nu poate fi negativă."},
      {[](auto& x) { x.planned_date = "mâine"; },
       "Data planificată este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {[](auto& x) { x.production_date = "2025-02-30"; },
       "Data producției este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {[](auto& x) { x.qty_produced = "0"; }, "Cantitatea produsă trebuie să fie > 0."},
  };
  for (const auto& c : cases) {
    auto x = p;
    c.change(x);
    EXPECT_EQ(refused([&] { db::create_planned_order(pool, kA, x); }), c.message);
  }
  EXPECT_EQ(count("productie_orders"), 1);

  // The bill changes after planning: the execution runs the bill as it is now.
  db::update_bom(pool, kA, b.id, bill("1", {{"m1", "2"}}));
  std::vector<std::thread> threads;
  std::atomic<int> done{0}, refusals{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, id = order.id] {
      try {
        db::execute_order(pool, kA, id);
        ++done;
      } catch (const AppError& e) {
        if (e.text() ==
            "Ordinul este deja finalizat. Re-executarea este interzisă (ar dubla consumul).")
          ++refusals;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(refusals, 7);
  const auto m1 = card("m1", "g1");
  ASSERT_EQ(m1.size(), 2u);
  EXPECT_EQ(m1[1].qty, "6.000000");
  const auto finished = db::get_productie(pool, kA, order.id);
  EXPECT_EQ(finished.status, "finalized");
  EXPECT_EQ(finished.total_material_cost, "60.00");
  EXPECT_EQ(finished.full_cost, "160.00");
  EXPECT_EQ(card("fg", "g1").at(0).value, "160.00");
  EXPECT_EQ(refused([&] { db::cancel_order(pool, kA, order.id); }),
            "Un ordin finalizat nu poate fi anulat direct — utilizați stornarea (rollback).");
  expect_ledger_matches_cards();

  const auto [other, unused] = db::create_planned_order(pool, kA, p);
  EXPECT_EQ(db::cancel_order(pool, kA, other.id).status, "cancelled");
  EXPECT_EQ(refused([&] { db::execute_order(pool, kA, other.id); }),
            "Un ordin anulat nu poate fi executat. Creați un ordin nou.");
  EXPECT_EQ(refused([&] { db::delete_bom(pool, kA, b.id); }),
            "Rețeta nu poate fi ștearsă — există ordine de producție asociate.");
  EXPECT_EQ(db::list_productie_by_status(pool, kA, "cancelled").size(), 1u);
  EXPECT_EQ(db::list_productie(pool, kA).size(), 2u);
  EXPECT_THROW(db::get_productie(pool, kB, order.id), AppError);
}

TEST_F(Production, AFailedExecutionKeepsTheOrderPlanned) {
  in("m1", "2025-04-01", "10", "10.00", "g1");
  const auto b = db::create_bom(pool, kA, bill("1", {{"m1", "1"}}));
  db::CreatePlannedOrderInput p;
  p.bom_id = b.id;
  p.gestiune_id = "g1";
  p.qty_produced = "2";
  p.planned_date = "2025-04-10";
  const auto order = db::create_planned_order(pool, kA, p).first;
  db.exec(
      "CREATE TRIGGER inj BEFORE UPDATE OF status ON productie_orders "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::execute_order(pool, kA, order.id), AppError);
  db.exec("DROP TRIGGER inj");
  EXPECT_EQ(count("stock_ledger"), 1);
  EXPECT_EQ(db::get_productie(pool, kA, order.id).status, "planned");
  EXPECT_EQ(db::execute_order(pool, kA, order.id).full_cost, "20.00");
  expect_ledger_matches_cards();
}

}  // namespace
}  // namespace tovanel
