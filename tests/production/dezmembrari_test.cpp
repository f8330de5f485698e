#include "db/production/dezmembrari.hpp"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

class Dezmembrari : public testing::StockDb {
 protected:
  Dezmembrari() {
    warehouse("g1");
    product("whole", "CMP", "345");
    product("c1", "CMP", "301");
    product("c2", "FIFO", "371");
  }

  db::CreateDezmembrareInput doc(double qty = 2) {
    db::CreateDezmembrareInput in;
    in.company_id = kA;
    in.gestiune_id = "g1";
    in.dismantled_product_id = "whole";
    in.dismantled_qty = qty;
    in.dezmembrare_date = "2025-04-10";
    in.lines = {{"c1", 3, 10}, {"c2", 5, 10}};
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

TEST_F(Dezmembrari, ADraftIsCheckedAndWrittenWhole) {
  in("whole", "2025-04-01", "3", "50.00", "g1");
  auto odd = doc(1.23456789);
  odd.lines = {{"c1", 3, 0.335}, {"c2", 1, 0}};
  const auto made = db::create_dezmembrare(pool, odd);
  EXPECT_EQ(made.dezmembrare.status, "DRAFT");
  EXPECT_EQ(made.dezmembrare.dismantled_qty, "1.234567");
  EXPECT_EQ(made.dezmembrare.dismantled_carrying_cost, "0.00");
  ASSERT_EQ(made.lines.size(), 2u);
  EXPECT_EQ(made.lines[0].unit_fair_value, "0.33");
  EXPECT_EQ(made.lines[0].total_fair_value, "1.01");
  EXPECT_EQ(made.lines[1].total_fair_value, "0.00");
  EXPECT_EQ(db::get_dezmembrare(pool, kA, made.dezmembrare.id).lines.size(), 2u);

  lock("2025-03");
  struct Case {
    std::function<void(db::CreateDezmembrareInput&)> change;
    const char* message;
  };
  const Case cases[] = {
      {[](auto& x) { x.dismantled_qty = 0; }, "Cantitatea dezasamblată trebuie să fie > 0."},
      {[](auto& x) { x.lines.clear(); },
       "Dezmembrarea trebuie să conțină cel puțin o componentă recuperată."},
      {[](auto& x) {
         x.lines[1] = {"c2", 0, -1};
       },
       "Valoarea justă a componentei 2 nu poate fi negativă."},
      {[](auto& x) { x.lines[1].qty = 0; }, "Cantitatea componentei 2 trebuie să fie > 0."},
      {[](auto& x) { x.lines[1].product_id = "nope"; }, "<not found>"},
      {[](auto& x) { x.dismantled_qty = 5; },
       "Stoc insuficient: disponibil 3.000000, necesar 5.000000."},
      {[](auto& x) { x.dezmembrare_date = "2025-04"; },
       "Data dezmembrării este invalidă (aștept formatul AAAA-LL-ZZ)."},
      {[](auto& x) { x.dezmembrare_date = "2025-03-10"; },
       "Perioada martie 2025 este blocată. Nu se pot crea dezmembrări în această perioadă."},
  };
  for (const auto& c : cases) {
    auto x = doc();
    c.change(x);
    EXPECT_EQ(refused([&] { db::create_dezmembrare(pool, x); }), c.message);
  }
  db.exec(
      "CREATE TRIGGER inj BEFORE INSERT ON dezmembrare_lines WHEN NEW.position = 2 "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::create_dezmembrare(pool, doc()), AppError);
  db.exec("DROP TRIGGER inj");
  EXPECT_EQ(count("dezmembrari"), 1);
  EXPECT_EQ(count("dezmembrare_lines"), 2);
}

TEST_F(Dezmembrari, PostingBooksTheCarryingCostAndTheFairValueOnTheCounterAccounts) {
  in("whole", "2025-04-01", "4", "50.00", "g1");
  const std::string id = db::create_dezmembrare(pool, doc()).dezmembrare.id;
  std::vector<std::thread> threads;
  std::atomic<int> posted{0}, refusals{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      try {
        db::post_dezmembrare(pool, kA, id);
        ++posted;
      } catch (const AppError& e) {
        if (e.text() == "Dezmembrarea este deja 'POSTED'. Doar bonurile DRAFT pot fi postate.")
          ++refusals;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(refusals, 7);
  const auto done = db::get_dezmembrare(pool, kA, id).dezmembrare;
  EXPECT_EQ(done.status, "POSTED");
  EXPECT_EQ(done.dismantled_carrying_cost, "100.00");
  EXPECT_EQ(card("whole", "g1").size(), 2u);
  EXPECT_EQ(card("c1", "g1").at(0).value, "30.00");
  EXPECT_EQ(card("c2", "g1").at(0).value, "50.00");
  // The carrying cost leaves 345 for 711; the fair values reach 7588 through 601 and 607.
  EXPECT_EQ(balance("345"), "100.00");
  EXPECT_EQ(balance("711"), "-100.00");
  EXPECT_EQ(balance("301"), "30.00");
  EXPECT_EQ(balance("371"), "50.00");
  EXPECT_EQ(balance("601"), "0.00");
  EXPECT_EQ(balance("607"), "0.00");
  EXPECT_EQ(balance("7588"), "-80.00");
  EXPECT_EQ(balance("601", "DEZMEMBRARE"), "30.00");
  EXPECT_EQ(balance("607", "DEZMEMBRARE"), "50.00");
  expect_ledger_matches_cards();

  // A receipt dated before the disassembly re-values its OUT row; the note follows.
  in("whole", "2025-04-02", "4", "80.00", "g1");
  const auto whole = card("whole", "g1");
  EXPECT_EQ(whole.at(2).value, "130.00");
  expect_ledger_matches_cards();
}

TEST_F(Dezmembrari, AFailedOrRefusedPostingLeavesTheDraft) {
  in("whole", "2025-04-01", "2", "50.00", "g1");
  const std::string id = db::create_dezmembrare(pool, doc()).dezmembrare.id;
  const auto rows = count("stock_ledger");
  const auto notes = count("gl_journal");
  const char* triggers[] = {
      "CREATE TRIGGER inj BEFORE INSERT ON gl_journal WHEN NEW.source_type='DEZMEMBRARE' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END",
      "CREATE TRIGGER inj BEFORE UPDATE OF status ON dezmembrari "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END",
  };
  for (const char* trigger : triggers) {
    db.exec(trigger);
    EXPECT_THROW(db::post_dezmembrare(pool, kA, id), AppError) << trigger;
    db.exec("DROP TRIGGER inj");
    EXPECT_EQ(count("stock_ledger"), rows);
    EXPECT_EQ(count("gl_journal"), notes);
    EXPECT_EQ(text("SELECT stock_value FROM products WHERE id='whole'"), "100.00");
    EXPECT_EQ(db::get_dezmembrare(pool, kA, id).dezmembrare.status, "DRAFT");
  }
  out("whole", "2025-04-05", "1", "g1");
  EXPECT_EQ(refused([&] { db::post_dezmembrare(pool, kA, id); }),
            "Stoc insuficient la postare: disponibil 1.000000, necesar 2.000000.");
  EXPECT_EQ(refused([&] { db::post_dezmembrare(pool, kB, id); }), "<not found>");
  EXPECT_EQ(db::list_dezmembrari(pool, kA).size(), 1u);
}

}  // namespace
}  // namespace tovanel
