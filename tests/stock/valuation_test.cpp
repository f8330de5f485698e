#include <gtest/gtest.h>

#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

using db::Dir;
using util::Decimal;

class Valuation : public testing::StockDb {
 protected:
  // The card's value must be what the stock account holds, to the ban, and what the
  // product's cache shows.
  void expect_card_equals_ledger(const std::string& p) {
    const auto rows = card(p);
    const std::string last = rows.empty() ? "0.00" : rows.back().run_value;
    EXPECT_EQ(balance("371"), last) << p;
    EXPECT_EQ(text("SELECT stock_value FROM products WHERE id = '" + p + "'"), last) << p;
  }

  // A full walk of the card must find nothing to change after the appends valued it from
  // its last row alone.
  void expect_full_walk_agrees(const std::string& p) {
    const auto before = card(p);
    const std::string notes = text("SELECT COUNT(*) || ':' || MAX(rowid) FROM gl_journal");
    auto conn = pool.acquire();
    {
      db::Transaction tx(*conn);
      db::recompute_stock_valuation(*conn, kA, p, "gest-default-co-a");
      tx.commit();
    }
    const auto after = card(p);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i].value, after[i].value) << i;
      EXPECT_EQ(before[i].run_value, after[i].run_value) << i;
      EXPECT_EQ(before[i].fifo_remaining, after[i].fifo_remaining) << i;
    }
    EXPECT_EQ(text("SELECT COUNT(*) || ':' || MAX(rowid) FROM gl_journal"), notes);
  }
};

struct MethodCase {
  const char* method;
  const char* issue_value;
  const char* issue_cost;
  const char* left_value;
  const char* first_layer;
  const char* second_layer;
};

TEST_F(Valuation, TwoReceiptsAndAnIssueByEachMethodThenEmptyingTheCard) {
  const MethodCase cases[] = {
      {"CMP", "82.50", "5.50", "27.50", "0.000000", "0.000000"},
      {"FIFO", "80.00", "5.33", "30.00", "0.000000", "5.000000"},
      {"LIFO", "85.00", "5.67", "25.00", "5.000000", "0.000000"},
  };
  for (const auto& c : cases) {
    const std::string p = std::string("p-") + c.method;
    product(p, c.method);
    in(p, "2025-03-01", "10", "5.00");
    in(p, "2025-03-02", "10", "6.00");
    EXPECT_FALSE(out(p, "2025-03-03", "15").warning);
    auto rows = card(p);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].value, c.issue_value) << c.method;
    EXPECT_EQ(rows[2].unit_cost, c.issue_cost) << c.method;
    EXPECT_EQ(rows[2].run_qty, "5.000000") << c.method;
    EXPECT_EQ(rows[2].run_value, c.left_value) << c.method;
    EXPECT_EQ(rows[0].fifo_remaining, c.first_layer) << c.method;
    EXPECT_EQ(rows[1].fifo_remaining, c.second_layer) << c.method;
    expect_full_walk_agrees(p);

    // The last issue takes whatever value remains.
    out(p, "2025-03-04", "5");
    rows = card(p);
    EXPECT_EQ(rows[3].value, c.left_value) << c.method;
    EXPECT_EQ(rows[3].run_value, "0.00") << c.method;
    expect_card_equals_ledger(p);
    db.exec("DELETE FROM stock_ledger");
    db.exec("DELETE FROM gl_journal");
  }
}

// The card's own figures: each receipt sets the average to the rounded running value over
// the running quantity, and an issue takes its quantity at that average. The issues, the
// product's cached average and the stock account follow a back-dated receipt.
TEST_F(Valuation, CmpIssuesTakeTheRoundedAverageOfTheCard) {
  product("p1");
  in("p1", "2025-03-01", "100", "10.00");
  in("p1", "2025-03-02", "50", "12.00");
  out("p1", "2025-03-10", "120");
  auto rows = card("p1");
  EXPECT_EQ(rows[2].unit_cost, "10.67");
  EXPECT_EQ(rows[2].value, "1280.40");  // 120 × 10.67, not 120 × 1600 / 150
  EXPECT_EQ(rows[2].run_value, "319.60");
  EXPECT_EQ(text("SELECT avg_cost FROM products WHERE id = 'p1'"), "10.67");
  expect_card_equals_ledger("p1");
  expect_full_walk_agrees("p1");

  // 30 more at 11.00 before the issue: 180 worth 1930.00, an average of 10.72.
  in("p1", "2025-03-05", "30", "11.00");
  rows = card("p1");
  EXPECT_EQ(rows[3].unit_cost, "10.72");
  EXPECT_EQ(rows[3].value, "1286.40");
  EXPECT_EQ(rows[3].run_value, "643.60");
  // The issue's note follows it.
  EXPECT_EQ(text("SELECT e.debit FROM gl_entry e WHERE e.account_code = '607' AND e.debit <> "
                 "'0.00'"),
            "1286.40");
  EXPECT_EQ(text("SELECT avg_cost FROM products WHERE id = 'p1'"), "10.72");
  expect_card_equals_ledger("p1");

  // An issue at the card's end is valued from its last figures alone, at the same average.
  out("p1", "2025-03-20", "10");
  EXPECT_EQ(card("p1")[4].value, "107.20");
  EXPECT_EQ(text("SELECT avg_cost FROM products WHERE id = 'p1'"), "10.72");
  expect_card_equals_ledger("p1");
  expect_full_walk_agrees("p1");
}

TEST_F(Valuation, ABackDatedReceiptRevaluesTheLaterIssuesAndTheirNotes) {
  const MethodCase cases[] = {
      // method, first issue, second issue, value left
      {"CMP", "27.50", "27.50", "55.00", "", ""},
      {"FIFO", "20.00", "20.00", "70.00", "", ""},
      {"LIFO", "35.00", "35.00", "40.00", "", ""},
  };
  for (const auto& c : cases) {
    const std::string p = std::string("p-") + c.method;
    product(p, c.method);
    in(p, "2025-03-01", "10", "4.00");
    out(p, "2025-03-10", "5");
    out(p, "2025-03-20", "5");
    EXPECT_EQ(card(p)[1].value, "20.00");
    in(p, "2025-03-05", "10", "7.00");
    const auto rows = card(p);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].date, "2025-03-05");
    EXPECT_EQ(rows[2].value, c.issue_value) << c.method;
    EXPECT_EQ(rows[3].value, c.issue_cost) << c.method;
    EXPECT_EQ(rows[3].run_value, c.left_value) << c.method;
    expect_card_equals_ledger(p);
    expect_full_walk_agrees(p);
    db.exec("DELETE FROM stock_ledger");
    db.exec("DELETE FROM gl_journal");
  }
}

TEST_F(Valuation, AShortageKeepsItsNegativeValueForTheNextReceipt) {
  for (const char* method : {"CMP", "FIFO"}) {
    const std::string p = std::string("p-") + method;
    product(p, method);
    in(p, "2025-04-01", "2", "5.00");
    // 2 on hand worth 10.00, 3 more priced at the latest receipt's cost.
    EXPECT_EQ(out(p, "2025-04-02", "5").warning, std::string(db::kNegativeStockWarning));
    auto rows = card(p);
    EXPECT_EQ(rows[1].value, "25.00");
    EXPECT_EQ(rows[1].run_qty, "-3.000000");
    EXPECT_EQ(rows[1].run_value, "-15.00");
    expect_card_equals_ledger(p);

    EXPECT_FALSE(in(p, "2025-04-03", "10", "6.00").warning);
    rows = card(p);
    EXPECT_EQ(rows[2].run_qty, "7.000000");
    EXPECT_EQ(rows[2].run_value, "45.00");
    // FIFO: the receipt first covers the 3 issued short; 7 of it stay open.
    EXPECT_EQ(rows[2].fifo_remaining, std::string(method) == "FIFO" ? "7.000000" : "0.000000");
    out(p, "2025-04-04", "7");
    EXPECT_EQ(card(p)[3].value, "45.00");
    expect_card_equals_ledger(p);
    expect_full_walk_agrees(p);
  }
}

TEST_F(Valuation, AReceiptKeepsItsDocumentValueAndEmptyingTakesAllThatRemains) {
  for (const char* method : {"CMP", "FIFO", "LIFO"}) {
    const std::string p = std::string("p-") + method;
    product(p, method);
    db::StockEntryInput entry{kA, p, "2025-05-01", "1000"};
    const auto r = db::record_movement(pool, entry, Dir::In, {Decimal::parse("1234.50"), {}});
    EXPECT_EQ(r.value, *Decimal::parse("1234.50"));
    EXPECT_EQ(card(p)[0].unit_cost, "1.23");  // shown as value / quantity

    out(p, "2025-05-02", "1000");
    EXPECT_EQ(card(p)[1].value, "1234.50");  // all of it, not 1000 × 1.23

    db::StockEntryInput three{kA, p, "2025-05-03", "3"};
    db::record_movement(pool, three, Dir::In, {Decimal::parse("10.00"), {}});
    out(p, "2025-05-04", "1");
    out(p, "2025-05-05", "2");
    const auto rows = card(p);
    EXPECT_EQ(rows[3].value, "3.33") << method;
    EXPECT_EQ(rows[4].value, "6.67") << method;
    EXPECT_EQ(rows[4].run_value, "0.00") << method;
    expect_card_equals_ledger(p);
  }
}

TEST_F(Valuation, DatesMustBeRealAndChangesMustLeaveLockedMonthsAlone) {
  product("p1");
  for (const char* date : {"2025-02-30", "15.03.2025", "2025-03", ""}) {
    try {
      in("p1", date, "1", "1.00");
      ADD_FAILURE() << date;
    } catch (const AppError& e) {
      EXPECT_EQ(e.text(), "Data mișcării de stoc este invalidă (aștept formatul AAAA-LL-ZZ).");
    }
  }
  EXPECT_TRUE(card("p1").empty());

  in("p1", "2025-01-10", "10", "2.00");
  in("p1", "2025-01-20", "10", "4.00");
  out("p1", "2025-02-10", "4");
  lock("2025-02");
  const auto before = card("p1");
  const std::string ledger = balance("371");
  // Into the locked month itself, and back-dated before a row of it.
  EXPECT_THROW(in("p1", "2025-02-11", "1", "3.00"), AppError);
  EXPECT_THROW(in("p1", "2025-01-05", "10", "9.00"), AppError);
  EXPECT_THROW(db::set_stock_valuation(pool, kA, "p1", "FIFO", "371"), AppError);
  EXPECT_EQ(card("p1").size(), before.size());
  EXPECT_EQ(card("p1")[2].value, "12.00");
  EXPECT_EQ(balance("371"), ledger);
  EXPECT_EQ(text("SELECT valuation_method FROM products WHERE id = 'p1'"), "CMP");
  // After the locked month a movement goes through.
  EXPECT_NO_THROW(out("p1", "2025-03-01", "1"));
}

TEST_F(Valuation, MethodChangeRevaluesEveryWarehouseAndMovesTheNotesToTheNewAccount) {
  product("p1");
  warehouse("g2");
  in("p1", "2025-03-01", "10", "5.00");
  in("p1", "2025-03-02", "10", "6.00");
  out("p1", "2025-03-03", "15");
  in("p1", "2025-03-01", "4", "2.50", "g2");
  db::set_stock_valuation(pool, kA, "p1", " fifo ", "3021");
  EXPECT_EQ(text("SELECT valuation_method || stock_account FROM products WHERE id = 'p1'"),
            "FIFO3021");
  EXPECT_EQ(card("p1")[2].value, "80.00");
  EXPECT_EQ(balance("371"), "0.00");
  EXPECT_EQ(balance("3021"), "40.00");  // 30.00 left in one warehouse, 10.00 in the other
  EXPECT_EQ(text("SELECT stock_value FROM products WHERE id = 'p1'"), "40.00");

  for (const char* bad : {"AVCO", "", "medie"}) {
    EXPECT_THROW(db::set_stock_valuation(pool, kA, "p1", bad, "371"), AppError) << bad;
  }
  for (const char* bad : {"607", "37a", "", "3"}) {
    EXPECT_THROW(db::set_stock_valuation(pool, kA, "p1", "CMP", bad), AppError) << bad;
  }
  EXPECT_THROW(db::set_stock_valuation(pool, kB, "p1", "CMP", "371"), AppError);
  EXPECT_EQ(text("SELECT valuation_method FROM products WHERE id = 'p1'"), "FIFO");
}

}  // namespace
}  // namespace tovanel
