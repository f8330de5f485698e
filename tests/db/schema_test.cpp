// The schema a fresh database reaches: its tables, their company scope and their columns
// against the list written down independently of the scripts.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/migrated_db.hpp"

namespace tovanel::db {
namespace {

std::vector<std::string> strings(Pool& pool, const std::string& sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

std::vector<std::string> table_names(Pool& pool) {
  return strings(pool,
                 "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                 "AND name <> 'tovanel_migrations' ORDER BY name");
}

std::string trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r\n");
  auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// tests/fixtures/schema/*.txt: one line per table, "table: col1, col2, ...".
std::map<std::string, std::vector<std::string>> expected_columns() {
  std::map<std::string, std::vector<std::string>> out;
  auto dir = std::filesystem::path(TOVANEL_SOURCE_DIR) / "tests" / "fixtures" / "schema";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      line = trim(line);
      if (line.empty() || line[0] == '#') continue;
      auto colon = line.find(':');
      EXPECT_NE(colon, std::string::npos) << entry.path() << ": " << line;
      if (colon == std::string::npos) continue;
      std::string table = trim(line.substr(0, colon));
      std::vector<std::string> columns;
      std::stringstream rest(line.substr(colon + 1));
      std::string column;
      while (std::getline(rest, column, ',')) columns.push_back(trim(column));
      EXPECT_TRUE(out.emplace(table, columns).second) << "listed twice: " << table;
    }
  }
  return out;
}

class FreshSchema : public ::testing::Test {
 protected:
  static tovanel::testing::MigratedDb* db;
  static void SetUpTestSuite() { db = new tovanel::testing::MigratedDb(); }
  static void TearDownTestSuite() { delete db; }
};
tovanel::testing::MigratedDb* FreshSchema::db = nullptr;

TEST_F(FreshSchema, ReachesTheLatestVersionWithItsTablesAndOnlyTheLedgerTriggers) {
  EXPECT_EQ(db->scalar("SELECT MAX(version) FROM tovanel_migrations"), 1081);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM tovanel_migrations WHERE success"), 165);
  EXPECT_EQ(table_names(*db->pool).size(), 106u);
  // The views: a note's search row as it is written, and an invoice's row of the ageing.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'view'"), 2);
  // The day totals of the ledger lines are kept by triggers on the two ledger tables, but
  // for lines inserted, which their writer counts; a note's delete trigger hands its lines to
  // theirs. The month totals follow the day totals through triggers of their own.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name IN "
                       "('gl_entry', 'gl_journal') AND sql LIKE '%gl_day_totals%'"),
            3);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = "
                       "'gl_day_totals' AND sql LIKE '%gl_month_totals%'"),
            4);
  // The partners' month totals likewise, on the lines and notes themselves.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name IN "
                       "('gl_entry', 'gl_journal') AND sql LIKE '%gl_partner_month_totals%'"),
            3);
  // Every write to one of the fifteen tables the journal generator reads stamps the months
  // it may change: three triggers a table, the company's row only on update of what the
  // generator reads of it. Period locks change no note and have none.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE "
                       "'%gl_source_months%'"),
            43);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = "
                       "'period_locks'"),
            0);
  // A note's search row is written again when the note changes in place, and its text
  // cleared when a row its document is taken from changes or goes: two triggers for each
  // of the nine tables documents come from; and two take a changed row's pack with it.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE "
                       "'%gl_note_search%'"),
            21);
  // The receivables' ageing rows follow their invoices, payments and settled advances:
  // three triggers a table, and one for an invoice whose status alone changes.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND sql LIKE "
                       "'%aging_receivables%'"),
            10);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger'"), 85);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(strings(*db->pool, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(FreshSchema, CompanyScopeFollowsTheConvention) {
  const std::set<std::string> without_fk = {
      "audit_log",           "audit_archive", "asset_revaluations", "bank_transactions",
      "declaration_filings", "dividends",     "gl_source_months"};
  int scoped = 0, cascading = 0;
  for (const auto& table : table_names(*db->pool)) {
    if (db->scalar("SELECT COUNT(*) FROM pragma_table_info('" + table +
                   "') WHERE name = 'company_id'") == 0)
      continue;
    ++scoped;
    auto actions =
        strings(*db->pool, "SELECT on_delete FROM pragma_foreign_key_list('" + table +
                               "') WHERE \"from\" = 'company_id' AND \"table\" = 'companies'");
    SCOPED_TRACE(table);
    if (without_fk.count(table)) {
      EXPECT_TRUE(actions.empty());
    } else if (table == "invoices") {
      EXPECT_EQ(actions, std::vector<std::string>{"NO ACTION"});
    } else {
      EXPECT_EQ(actions, std::vector<std::string>{"CASCADE"});
      if (actions == std::vector<std::string>{"CASCADE"}) ++cascading;
    }
  }
  EXPECT_EQ(scoped, 75);
  EXPECT_EQ(cascading, 67);
}

TEST_F(FreshSchema, ColumnsMatchTheListOfEveryTable) {
  auto expected = expected_columns();
  auto tables = table_names(*db->pool);
  for (const auto& table : tables) {
    SCOPED_TRACE(table);
    auto it = expected.find(table);
    if (it == expected.end()) {
      ADD_FAILURE() << "table not in the list: " << table;
      continue;
    }
    EXPECT_EQ(
        strings(*db->pool, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"),
        it->second);
    expected.erase(it);
  }
  for (const auto& [table, _] : expected) ADD_FAILURE() << "listed but not created: " << table;
}

}  // namespace
}  // namespace tovanel::db
