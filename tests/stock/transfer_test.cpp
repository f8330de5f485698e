#include <gtest/gtest.h>

#include "db/stock/stock_transfer.hpp"
#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

class Transfers : public testing::StockDb {
 protected:
  Transfers() {
    product("p1");
    warehouse("g2");
  }
  db::StockTransfer transfer(const std::string& qty, const std::string& date = "2025-03-10",
                             const std::string& from = "gest-default-co-a",
                             const std::string& to = "g2") {
    return db::transfer_stock(pool, kA, {"p1", from, to, date, qty, std::nullopt, std::nullopt});
  }
  std::string failure(const std::string& qty, const std::string& date = "2025-03-10",
                      const std::string& from = "gest-default-co-a", const std::string& to = "g2") {
    try {
      transfer(qty, date, from, to);
    } catch (const AppError& e) {
      return e.text().empty() ? "NotFound" : e.text();
    }
    return "<passed>";
  }
};

TEST_F(Transfers, TheValueTakenOutArrivesWholeAndPostsNothing) {
  db::StockEntryInput three{kA, "p1", "2025-03-01", "3"};
  db::record_movement(pool, three, db::Dir::In, {util::Decimal::parse("10.00"), {}});
  const std::string stock = balance("371");
  const auto t = transfer("3");
  EXPECT_EQ(t.value, "10.00");
  EXPECT_EQ(t.unit_cost, "3.33");
  EXPECT_EQ(card("p1", "g2").at(0).value, "10.00");
  EXPECT_EQ(card("p1").back().run_value, "0.00");
  EXPECT_EQ(balance("371"), stock);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_journal j JOIN stock_ledger s ON s.id = "
                      "j.source_id WHERE s.doc_type = 'TRANSFER'"),
            0);
  EXPECT_EQ(db::get_stock_transfer(pool, kA, t.id).value, "10.00");
  EXPECT_THROW(db::get_stock_transfer(pool, kB, t.id), AppError);
  EXPECT_EQ(db::list_stock_transfers(pool, kA).size(), 1u);
}

// The product's figures are the sum of its last rows in every warehouse, whichever one
// moved last.
TEST_F(Transfers, TheProductsStockSumsEveryWarehouse) {
  warehouse("g3");
  in("p1", "2025-03-01", "10", "2.00");
  transfer("3");
  transfer("2", "2025-03-11", "gest-default-co-a", "g3");
  out("p1", "2025-03-20", "1");
  EXPECT_EQ(text("SELECT stock_qty || ' ' || stock_value FROM products WHERE id = 'p1'"),
            "9.000000 18.00");
}

TEST_F(Transfers, RefusalsComeBeforeAnyWrite) {
  in("p1", "2025-03-01", "10", "2.00");
  out("p1", "2025-03-20", "6");  // 4 left after the 20th
  warehouse("gb", kB);
  const std::pair<std::string, std::string> cases[] = {
      {failure("1", "2025-03-10", "g2", "g2"),
       "Gestiunea sursă și gestiunea destinație nu pot fi identice."},
      {failure("x"), "Cantitate invalidă."},
      {failure("0.0000001"), "Cantitatea transferată trebuie să fie > 0."},
      {failure("1", "2025-03-10", "gest-default-co-a", "gb"), "NotFound"},
      {failure("1", "15.03.2025"),
       "Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ)."},
      // 10 on hand on the 10th, but the issue of the 20th leaves only 4.
      {failure("5"),
       "Stoc insuficient în gestiunea sursă: disponibil 4.000000, solicitat 5.000000."},
      {failure("1", "2025-02-28"),
       "Stoc insuficient în gestiunea sursă: disponibil 0.000000, solicitat 1.000000."},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger WHERE doc_type = 'TRANSFER'"), 0);
  EXPECT_EQ(transfer("4").qty, "4.000000");
}

TEST_F(Transfers, AFailureMidwayLeavesNothingAndOrphansAreRecovered) {
  in("p1", "2025-03-01", "10", "2.00");
  const std::string stock = balance("371");
  db.exec(
      "CREATE TRIGGER fail_transfer BEFORE INSERT ON stock_transfers "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(transfer("4"), AppError);
  db.exec("DROP TRIGGER fail_transfer");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger"), 1);
  EXPECT_EQ(card("p1").back().run_qty, "10.000000");
  EXPECT_EQ(balance("371"), stock);

  // Rows an earlier version left half done, and a receipt of another type with the same
  // reference, which the recovery must leave alone.
  db.exec(
      "INSERT INTO stock_ledger (id, company_id, product_id, entry_date, direction, qty, "
      "doc_type, doc_ref, gestiune_id) VALUES "
      "('o1', 'co-a', 'p1', '2025-03-05', 'OUT', '3.000000', 'TRANSFER', 'lost', "
      "'gest-default-co-a'), "
      "('m1', 'co-a', 'p1', '2025-03-06', 'IN', '1.000000', 'NIR', 'lost', 'gest-default-co-a')");
  EXPECT_EQ(db::find_orphan_transfer_refs(pool, kA), 1u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger WHERE id = 'o1'"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM stock_ledger WHERE id = 'm1'"), 1);
  EXPECT_EQ(db::find_orphan_transfer_refs(pool, kA), 0u);
}

}  // namespace
}  // namespace tovanel
