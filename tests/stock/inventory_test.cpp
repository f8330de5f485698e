#include "db/stock/inventory.hpp"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/stock_db.hpp"

namespace tovanel {
namespace {

class Inventory : public testing::StockDb {
 protected:
  std::string session(const std::string& date, std::int64_t year = 2025,
                      std::optional<std::string> gest = std::nullopt) {
    db::CreateSessionInput in;
    in.company_id = kA;
    in.reference_date = date;
    in.fiscal_year = year;
    in.gestiune_id = std::move(gest);
    return db::create_inventory_session(pool, in).id;
  }

  std::vector<db::InventoryLine> prefill(const std::string& s) {
    return db::prefill_inventory_session(pool, s, kA);
  }

  db::InventoryLine count(const std::string& s, const std::string& line, const std::string& qty,
                          bool imputable = false) {
    return db::update_inventory_line_faptic(pool, {line, s, kA, qty, std::nullopt, imputable});
  }

  // The line of a product (and warehouse) in a session.
  std::string line_of(const std::string& s, const std::string& product,
                      const std::string& gest = "gest-default-co-a") {
    for (const auto& l : db::list_inventory_lines(pool, s, kA))
      if (l.product_id == product && l.gestiune_id == gest) return l.id;
    ADD_FAILURE() << "no line for " << product;
    return {};
  }

  std::string message_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppError& e) {
      return e.kind() == ErrorKind::NotFound ? std::string("<not found>") : e.text();
    }
    return "<no error>";
  }

  // Every stock account holds exactly the value of its products' cards.
  void expect_accounts_equal_stock() {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT p.stock_account, s.run_value FROM stock_ledger s JOIN products p ON p.id = "
        "s.product_id WHERE s.company_id = 'co-a' AND s.rowid = (SELECT t.rowid FROM "
        "stock_ledger t WHERE t.company_id = s.company_id AND t.product_id = s.product_id AND "
        "t.gestiune_id = s.gestiune_id ORDER BY t.entry_date DESC, t.seq DESC, t.created_at "
        "DESC, t.rowid DESC LIMIT 1)");
    std::map<std::string, util::Decimal> stock;
    while (st.step()) stock[st.text(0)] += util::Decimal::parse(st.text(1)).value();
    st.reset();
    for (const auto& [account, value] : stock)
      EXPECT_EQ(balance(account), value.to_string_fixed(2, util::RoundingMode::TowardZero))
          << account;
  }

  struct NoteLine {
    std::string account, debit, credit;
    bool operator==(const NoteLine&) const = default;
  };
  std::vector<NoteLine> note(const std::string& s) {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = "
        "e.journal_pk WHERE j.source_type = 'INVENTORY' AND j.source_id = ?1 ORDER BY "
        "e.record_id");
    st.bind(1, s);
    std::vector<NoteLine> out;
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2)});
    return out;
  }
};

TEST_F(Inventory, PrefillReadsTheCountedWarehouseAtTheReferenceDate) {
  warehouse("g2");
  product("p1");
  product("p2");
  in("p1", "2025-03-01", "10", "4.00");
  in("p1", "2025-03-02", "5", "6.00", "g2");
  in("p2", "2025-03-02", "2", "1.333", "g2");
  // A movement after the reference date is not in the book stock of the count.
  in("p1", "2025-03-20", "100", "9.00", "g2");

  const auto one = session("2025-03-10", 2025, "g2");
  EXPECT_EQ(db::get_inventory_session(pool, one, kA).gestiune, "Depozit g2");
  const auto lines = prefill(one);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].item_name, "Produs p1");
  EXPECT_EQ(lines[0].gestiune_id, "g2");
  EXPECT_EQ(lines[0].qty_scriptic, "5.000000");
  EXPECT_EQ(lines[0].unit_price, "6.00");
  EXPECT_EQ(lines[0].value_contabila, "30.00");
  EXPECT_EQ(lines[0].qty_faptic, lines[0].qty_scriptic);
  EXPECT_EQ(lines[1].unit_price, "1.33");

  // All warehouses: one line per product and warehouse.
  const auto all = session("2025-03-10");
  EXPECT_EQ(prefill(all).size(), 3u);
  EXPECT_EQ(db::list_inventory_lines(pool, all, kA).size(), 3u);

  EXPECT_EQ(message_of([&] { session("2025-02-30"); }),
            "Data de referință invalidă: '2025-02-30' — folosiți o dată calendaristică reală "
            "(AAAA-LL-ZZ).");
  EXPECT_EQ(message_of([&] { session("2025-03-10", 2025, "nowhere"); }),
            "Gestiunea aleasă nu există pentru această firmă.");
  EXPECT_THROW(db::list_inventory_lines(pool, one, kB), AppError);
}

TEST_F(Inventory, CountedQuantitiesGiveTheSignedDifference) {
  product("p1");
  in("p1", "2025-03-01", "10", "4.00");
  const auto s = session("2025-03-10");
  prefill(s);
  const auto line = line_of(s, "p1");
  struct Case {
    const char* qty;
    const char* faptic;
    const char* value;
    const char* diff;
  };
  for (const Case& c :
       {Case{"12.5", "12.500000", "50.00", "10.00"}, Case{"0", "0.000000", "0.00", "-40.00"},
        Case{" 10 ", "10.000000", "40.00", "0.00"}}) {
    const auto l = count(s, line, c.qty);
    EXPECT_EQ(l.qty_faptic, c.faptic) << c.qty;
    EXPECT_EQ(l.value_inventar, c.value) << c.qty;
    EXPECT_EQ(l.diff_value, c.diff) << c.qty;
  }
  for (const char* bad : {"7,5", "", "abc"})
    EXPECT_EQ(message_of([&] { count(s, line, bad); }), "Cantitate faptică invalidă.") << bad;
  EXPECT_EQ(message_of([&] { count(s, line, "-1"); }), "Cantitatea faptică nu poate fi negativă.");
  EXPECT_EQ(message_of([&] { count(s, "other-line", "1"); }), "<not found>");
}

TEST_F(Inventory, FinalizationNumbersTheRegisterAndFreezesTheSession) {
  product("a", "CMP", "371");
  product("b", "CMP", "301");
  product("c", "CMP", "3021");
  for (const char* p : {"a", "b", "c"}) in(p, "2025-03-01", "1", "2.00");
  const auto first = session("2025-03-10");
  prefill(first);
  count(first, line_of(first, "a"), "0");
  db::update_inventory_line_faptic(
      pool, {line_of(first, "b"), first, kA, "3", std::string("perisabilitati"), false});
  db::finalize_inventory_session(pool, first, kA);
  const auto second = session("2025-12-31");
  prefill(second);
  EXPECT_EQ(db::finalize_inventory_session(pool, second, kA).status, "FINALIZED");
  const auto next_year = session("2026-01-05", 2026);
  prefill(next_year);
  db::finalize_inventory_session(pool, next_year, kA);

  const auto reg = db::list_registru_inventar(pool, kA, 2025);
  ASSERT_EQ(reg.size(), 6u);
  EXPECT_EQ(reg[0].seq_no, 1);
  EXPECT_EQ(reg[0].recap_text, "Stoc ct. 301 (inventariere 2025-03-10)");
  EXPECT_EQ(reg[0].diff_value, "4.00");
  EXPECT_EQ(reg[0].diff_cause, "perisabilitati");
  EXPECT_EQ(reg[1].recap_text, "Stoc ct. 3021 (inventariere 2025-03-10)");
  EXPECT_EQ(reg[2].diff_value, "-2.00");
  EXPECT_EQ(reg[2].diff_cause, "");
  EXPECT_EQ(reg[5].seq_no, 6);
  EXPECT_EQ(reg[5].source_session_id, second);
  EXPECT_EQ(db::list_registru_inventar(pool, kA, 2026)[0].seq_no, 1);

  // A finalized session's lines and register never change.
  const auto line = line_of(first, "a");
  EXPECT_EQ(message_of([&] { count(first, line, "5"); }),
            "Sesiunea finalizată nu poate fi modificată.");
  EXPECT_EQ(message_of([&] { prefill(first); }),
            "Sesiunea finalizată nu poate fi re-pre-completată.");
  EXPECT_EQ(message_of([&] { db::delete_inventory_session(pool, first, kA); }),
            "Sesiunea finalizată nu poate fi ștearsă.");
  EXPECT_EQ(message_of([&] { db::finalize_inventory_session(pool, first, kA); }),
            "Sesiunea este deja finalizată.");
  EXPECT_EQ(db::list_registru_inventar(pool, kA, 2025).size(), 6u);
  EXPECT_EQ(db::list_inventory_lines(pool, first, kA)[2].qty_faptic, "0.000000");

  const auto empty = session("2025-04-01");
  EXPECT_EQ(message_of([&] { db::finalize_inventory_session(pool, empty, kA); }),
            "Sesiunea nu are linii — pre-completați sau adăugați linii înainte de finalizare.");
  db::delete_inventory_session(pool, empty, kA);
  EXPECT_THROW(db::get_inventory_session(pool, empty, kA), AppError);
}

// Goods found that the books do not hold: a line added for any stocked product, valued at
// the price given for its surplus, written in the register with the count's own columns and
// posted like any other surplus.
TEST_F(Inventory, AnAddedLineCountsASurplusTheBooksDoNotHold) {
  warehouse("g2");
  product("held");
  product("found");
  in("held", "2025-03-01", "3", "10.00", "g2");
  in("held", "2025-03-01", "1", "10.00");
  const auto s = session("2025-03-10");
  db::AddInventoryLineInput add{
      kA, s, "found", "4", std::string("12.50"), std::string("g2"), std::string("altele")};
  const auto line = db::add_inventory_line(pool, add);
  EXPECT_EQ(line.qty_scriptic, "0.000000");
  EXPECT_EQ(line.qty_faptic, "4.000000");
  EXPECT_EQ(line.unit_price, "12.50");
  EXPECT_EQ(line.value_contabila, "0.00");
  EXPECT_EQ(line.value_inventar, "50.00");
  EXPECT_EQ(line.diff_value, "50.00");
  EXPECT_EQ(line.gestiune_id, "g2");
  EXPECT_EQ(line.account_code, "371");

  // A product the card does hold takes the card's figures, whatever price is typed.
  add.product_id = "held";
  add.qty_faptic = "5";
  const auto held = db::add_inventory_line(pool, add);
  EXPECT_EQ(held.qty_scriptic, "3.000000");
  EXPECT_EQ(held.unit_price, "10.00");
  EXPECT_EQ(held.diff_value, "20.00");

  struct Refusal {
    const char* product;
    const char* qty;
    std::optional<std::string> price, gest;
    const char* message;
  };
  db.exec("INSERT INTO products (id, company_id, name, is_service) VALUES ('svc', 'co-a', 'S', 1)");
  for (const Refusal& r : {
           Refusal{"found", "1", "1.00", "g2",
                   "Produsul are deja o linie în lista de inventariere pentru această gestiune — "
                   "modificați cantitatea faptică a liniei existente."},
           Refusal{"found", "1", std::nullopt, std::nullopt,
                   "Produsul nu are stoc scriptic în această gestiune — introduceți prețul "
                   "unitar cu care se evaluează plusul constatat."},
           Refusal{"found", "1", "-1", std::nullopt, "Prețul unitar nu poate fi negativ."},
           Refusal{"found", "1", "0.001", std::nullopt,
                   "Prețul unitar poate avea cel mult două zecimale (de exemplu 12.34)."},
           Refusal{"found", "x", "1.00", std::nullopt, "Cantitate faptică invalidă."},
           Refusal{"found", "1", "1.00", "nowhere",
                   "Gestiunea aleasă nu există pentru această firmă."},
           Refusal{"svc", "1", "1.00", std::nullopt,
                   "Serviciile nu au stoc și nu se inventariază — alegeți un produs stocabil."},
           Refusal{"ghost", "1", "1.00", std::nullopt, "<not found>"},
       }) {
    const db::AddInventoryLineInput bad{kA, s, r.product, r.qty, r.price, r.gest, std::nullopt};
    EXPECT_EQ(message_of([&] { db::add_inventory_line(pool, bad); }), r.message) << r.message;
  }
  // A count of one warehouse keeps its lines there.
  const auto one = session("2025-03-10", 2025, "g2");
  EXPECT_EQ(message_of([&] {
              db::add_inventory_line(pool, {kA, one, "found", "1", std::string("1.00"),
                                            std::string("gest-default-co-a"), std::nullopt});
            }),
            "Sesiunea inventariază o singură gestiune; linia nu poate fi a altei gestiuni.");
  EXPECT_EQ(db::add_inventory_line(
                pool, {kA, one, "found", "1", std::string("1.00"), std::nullopt, std::nullopt})
                .gestiune_id,
            "g2");

  db::finalize_inventory_session(pool, s, kA);
  const auto reg = db::list_registru_inventar(pool, kA, 2025);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].value_contabila, "30.00");
  EXPECT_EQ(reg[0].value_inventar, "100.00");
  EXPECT_EQ(reg[0].diff_value, "70.00");
  EXPECT_EQ(reg[0].diff_cause, "altele");
  EXPECT_EQ(reg[0].count_date, "2025-03-10");
  EXPECT_EQ(message_of([&] { db::add_inventory_line(pool, add); }),
            "Sesiunea finalizată nu poate fi modificată.");

  db::post_inventory_diffs(pool, s, kA);
  const auto rows = card("found", "g2");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].direction, "IN");
  EXPECT_EQ(rows[0].qty, "4.000000");
  EXPECT_EQ(rows[0].value, "50.00");
  EXPECT_EQ(card("held", "g2").back().run_value, "50.00");
  EXPECT_EQ(note(s), (std::vector<NoteLine>{{"371", "70.00", "0.00"}, {"607", "0.00", "70.00"}}));
  expect_accounts_equal_stock();
}

// Under CMP a count values the book stock at the card's average, the figure its issues
// take; the shortage leaves at that average.
TEST_F(Inventory, PrefillPricesACmpCardAtItsAverage) {
  product("p1");
  in("p1", "2025-03-01", "100", "10.00");
  in("p1", "2025-03-02", "50", "12.00");
  out("p1", "2025-03-03", "120");
  const auto s = session("2025-03-10");
  const auto lines = prefill(s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].qty_scriptic, "30.000000");
  EXPECT_EQ(lines[0].unit_price, "10.67");
  EXPECT_EQ(lines[0].value_contabila, "320.10");
  count(s, lines[0].id, "29");
  db::finalize_inventory_session(pool, s, kA);
  db::post_inventory_diffs(pool, s, kA);
  EXPECT_EQ(card("p1").back().value, "10.67");
  EXPECT_EQ(card("p1").back().run_value, "308.93");
  expect_accounts_equal_stock();
}

TEST_F(Inventory, ParallelFinalizationsAndEditsNeverInterleave) {
  product("p1");
  in("p1", "2025-03-01", "10", "4.00");
  const auto s = session("2025-03-10");
  prefill(s);
  const auto line = line_of(s, "p1");
  std::atomic<int> finalized = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      try {
        if (i % 2 == 0) {
          db::finalize_inventory_session(pool, s, kA);
          ++finalized;
        } else {
          count(s, line, std::to_string(i));
        }
      } catch (const AppError&) {
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(finalized, 1);
  const auto reg = db::list_registru_inventar(pool, kA, 2025);
  ASSERT_EQ(reg.size(), 1u);
  // The register holds exactly what the line held when the session closed.
  EXPECT_EQ(reg[0].value_inventar, db::list_inventory_lines(pool, s, kA)[0].value_inventar);
}

class InventoryPosting : public Inventory {
 protected:
  // Shortage 100.00 on 371 (25 of 100 at 4.00) and surplus 30.00 on 301 (+3 at 10.00), an
  // imputable shortage left out, in a second warehouse beside the default one.
  std::string counted_session() {
    warehouse("g2");
    product("m371", "CMP", "371");
    product("m301", "CMP", "301");
    product("imp", "CMP", "371");
    in("m371", "2025-03-01", "100", "4.00", "g2");
    in("m371", "2025-03-01", "7", "4.00");
    in("m301", "2025-03-01", "10", "10.00", "g2");
    in("imp", "2025-03-01", "10", "1.00", "g2");
    const auto s = session("2025-03-10", 2025, "g2");
    prefill(s);
    count(s, line_of(s, "m371", "g2"), "75");
    count(s, line_of(s, "m301", "g2"), "13");
    count(s, line_of(s, "imp", "g2"), "5", true);
    db::finalize_inventory_session(pool, s, kA);
    return s;
  }
};

TEST_F(InventoryPosting, DifferencesMoveTheCountedWarehouseAndBalanceOnEachCounterAccount) {
  const auto s = counted_session();
  db::post_inventory_diffs(pool, s, kA);
  EXPECT_EQ(note(s), (std::vector<NoteLine>{{"301", "30.00", "0.00"},
                                            {"371", "0.00", "100.00"},
                                            {"601", "0.00", "30.00"},
                                            {"607", "100.00", "0.00"}}));
  auto rows = card("m371", "g2");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].direction, "OUT");
  EXPECT_EQ(rows[1].qty, "25.000000");
  EXPECT_EQ(rows[1].value, "100.00");
  EXPECT_EQ(rows[1].run_value, "300.00");
  EXPECT_EQ(card("m371").size(), 1u);  // the default warehouse was not counted
  EXPECT_EQ(card("m301", "g2").back().run_value, "130.00");
  EXPECT_EQ(card("imp", "g2").size(), 1u);
  EXPECT_EQ(text("SELECT stock_qty || ' ' || stock_value FROM products WHERE id = 'm371'"),
            "82.000000 328.00");
  EXPECT_EQ(text("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'STOCK' AND source_id IN "
                 "(SELECT id FROM stock_ledger WHERE doc_type = 'INVENTAR')"),
            "0");
  EXPECT_EQ(text("SELECT source_type || ' ' || source_id FROM stock_ledger WHERE doc_type = "
                 "'INVENTAR' LIMIT 1"),
            "INVENTORY " + s);
  expect_accounts_equal_stock();

  // A repeat and parallel repeats apply the differences once.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { db::post_inventory_diffs(pool, s, kA); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(text("SELECT COUNT(*) FROM stock_ledger WHERE doc_type = 'INVENTAR'"), "2");
  EXPECT_EQ(text("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'INVENTORY'"), "1");
  expect_accounts_equal_stock();
}

TEST_F(InventoryPosting, TheNoteFollowsALaterRevaluationOfItsRows) {
  const auto s = counted_session();
  db::post_inventory_diffs(pool, s, kA);
  // A receipt back-dated before the count raises the average the shortage left at.
  in("m371", "2025-03-05", "100", "6.00", "g2");
  const auto rows = card("m371", "g2");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].value, "125.00");
  EXPECT_EQ(note(s)[1], (NoteLine{"371", "0.00", "125.00"}));
  expect_accounts_equal_stock();
}

TEST_F(InventoryPosting, ARefusedOrFailedPostingLeavesEverythingAsItWas) {
  const auto s = counted_session();
  const auto before = text(
      "SELECT (SELECT COUNT(*) FROM stock_ledger) || ' ' || (SELECT COUNT(*) FROM gl_journal) || "
      "' ' || (SELECT group_concat(stock_qty || ':' || stock_value) FROM products)");
  const std::string draft = session("2025-03-11");
  EXPECT_EQ(message_of([&] { db::post_inventory_diffs(pool, draft, kA); }),
            "Postarea diferențelor este permisă doar pentru sesiuni FINALIZATE.");
  EXPECT_THROW(db::post_inventory_diffs(pool, s, kB), AppError);

  // A failure at the note, after every stock row was written.
  db.exec(
      "CREATE TRIGGER fail_note BEFORE INSERT ON gl_journal WHEN NEW.source_type = 'INVENTORY' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::post_inventory_diffs(pool, s, kA), AppError);
  db.exec("DROP TRIGGER fail_note");
  // A failure at the second stock row.
  db.exec(
      "CREATE TRIGGER fail_row BEFORE INSERT ON stock_ledger WHEN NEW.product_id = 'm371' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_THROW(db::post_inventory_diffs(pool, s, kA), AppError);
  db.exec("DROP TRIGGER fail_row");
  lock("2025-03");
  EXPECT_NE(message_of([&] {
              db::post_inventory_diffs(pool, s, kA);
            }).find("Perioada martie 2025 este blocată"),
            std::string::npos);
  EXPECT_EQ(text("SELECT (SELECT COUNT(*) FROM stock_ledger) || ' ' || (SELECT COUNT(*) FROM "
                 "gl_journal) || ' ' || (SELECT group_concat(stock_qty || ':' || stock_value) "
                 "FROM products)"),
            before);
  expect_accounts_equal_stock();
}

}  // namespace
}  // namespace tovanel
