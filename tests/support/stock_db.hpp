#pragma once
// A migrated database on a strict pool (a second connection asked for while writing fails
// the test) with two companies, and helpers to move stock and read the card and ledger.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/stock/stock_valuation.hpp"
#include "support/migrated_db.hpp"
#include "util/decimal.hpp"

namespace tovanel::testing {

class StockDb : public ::testing::Test {
 protected:
  static constexpr const char* kA = "co-a";
  static constexpr const char* kB = "co-b";

  StockDb() : db(MigratedDb::strict()), pool(*db.pool) {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ'), "
        "('co-b', '76543210', 'Beta SRL', 'Str. 2', 'Iasi', 'IS')");
  }

  void product(const std::string& id, const std::string& method = "CMP",
               const std::string& account = "371", const char* company = kA) {
    db.exec(
        "INSERT INTO products (id, company_id, name, valuation_method, stock_account) VALUES ('" +
        id + "', '" + company + "', 'Produs " + id + "', '" + method + "', '" + account + "')");
  }

  void warehouse(const std::string& id, const char* company = kA) {
    db.exec("INSERT INTO gestiune (id, company_id, cod, denumire) VALUES ('" + id + "', '" +
            company + "', '" + id + "', 'Depozit " + id + "')");
  }

  void lock(const std::string& period, const char* company = kA) {
    db.exec("INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES ('" +
            std::string(company) + period + "', '" + company + "', '" + period + "', 0, 'test')");
  }

  db::MovementResult move(db::Dir dir, const std::string& product_id, const std::string& date,
                          const std::string& qty, const std::string& cost = "",
                          const std::string& gest = "") {
    db::StockEntryInput in{kA, product_id, date, qty};
    if (!cost.empty()) in.unit_cost = cost;
    if (!gest.empty()) in.gestiune_id = gest;
    return db::record_movement(pool, in, dir);
  }
  db::MovementResult in(const std::string& p, const std::string& date, const std::string& qty,
                        const std::string& cost, const std::string& gest = "") {
    return move(db::Dir::In, p, date, qty, cost, gest);
  }
  db::MovementResult out(const std::string& p, const std::string& date, const std::string& qty,
                         const std::string& gest = "") {
    return move(db::Dir::Out, p, date, qty, "", gest);
  }

  struct CardRow {
    std::string date, direction, qty, unit_cost, value, run_qty, run_value, fifo_remaining;
  };
  std::vector<CardRow> card(const std::string& product_id, const std::string& gest = "") {
    const std::string g = gest.empty() ? "gest-default-co-a" : gest;
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT entry_date, direction, qty, unit_cost, value, run_qty, run_value, fifo_remaining "
        "FROM stock_ledger WHERE company_id = 'co-a' AND product_id = ?1 AND gestiune_id = ?2 "
        "ORDER BY entry_date, seq, created_at, rowid");
    st.bind(1, product_id).bind(2, g);
    std::vector<CardRow> rows;
    while (st.step()) {
      rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                      st.text(6), st.text(7)});
    }
    return rows;
  }

  // Debits less credits of an account over all the company's notes, two decimals.
  std::string balance(const std::string& account, const std::string& source_type = "",
                      const char* company = kA) {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
        "WHERE j.company_id = ?1 AND e.account_code = ?2 AND (?3 = '' OR j.source_type = ?3)");
    st.bind(1, company).bind(2, account).bind(3, source_type);
    util::Decimal sum;
    while (st.step()) {
      sum += util::Decimal::parse(st.text(0)).value_or(util::Decimal());
      sum -= util::Decimal::parse(st.text(1)).value_or(util::Decimal());
    }
    return sum.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  }

  // Every stock account against the value its cards hold, and each product's cached value
  // against its cards.
  void expect_ledger_matches_cards() {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT p.id, p.stock_account, p.stock_value FROM products p WHERE p.company_id='co-a'");
    std::map<std::string, util::Decimal> by_account;
    while (st.step()) {
      const std::string id = st.text(0);
      auto last = conn->prepare(
          "SELECT s.run_value FROM stock_ledger s WHERE s.company_id='co-a' AND s.product_id=?1 "
          "AND NOT EXISTS (SELECT 1 FROM stock_ledger t WHERE t.company_id=s.company_id AND "
          "t.product_id=s.product_id AND t.gestiune_id=s.gestiune_id AND (t.entry_date > "
          "s.entry_date OR (t.entry_date = s.entry_date AND (t.seq > s.seq OR (t.seq = s.seq "
          "AND (t.created_at > s.created_at OR (t.created_at = s.created_at AND t.rowid > "
          "s.rowid)))))))");
      last.bind(1, id);
      util::Decimal value;
      while (last.step()) value += *util::Decimal::parse(last.text(0));
      by_account[st.text(1)] += value;
      EXPECT_EQ(st.text(2), value.to_string_fixed(2, util::RoundingMode::TowardZero)) << id;
    }
    for (const auto& [account, value] : by_account)
      EXPECT_EQ(balance(account), value.to_string_fixed(2, util::RoundingMode::TowardZero))
          << account;
  }

  std::string text(const std::string& sql) {
    auto conn = pool.acquire();
    auto st = conn->prepare(sql);
    return st.step() ? st.text(0) : std::string("<none>");
  }

  MigratedDb db;
  db::Pool& pool;
};

}  // namespace tovanel::testing
