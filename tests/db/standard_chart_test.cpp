// A chart seeded today against the chart of a company that has lived through every schema
// upgrade: the older company must not hold an account that a new one lacks.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "db/gl/helper_postings.hpp"
#include "db/partners/accounts.hpp"
#include "db/partners/products.hpp"
#include "db/pool/migrate.hpp"
#include "db/sqlite.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

// code -> (name, class, parent), "-" for NULL.
using Chart = std::map<std::string, std::tuple<std::string, std::string, std::string>>;

Chart chart_of(Pool& pool, const std::string& company) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT account_code, account_name, account_class, parent_code FROM chart_of_accounts "
      "WHERE company_id = ?1");
  st.bind(1, company);
  Chart out;
  while (st.step()) {
    const auto cls = st.optional_int64(2);
    out[st.text(0)] = {st.text(1), cls ? std::to_string(*cls) : "-",
                       st.optional_text(3).value_or("-")};
  }
  return out;
}

std::vector<Migration> standard_chart_up_to(std::int64_t version) {
  std::vector<Migration> out;
  for (const auto& m : embedded_migrations())
    if (m.version <= version) out.push_back(m);
  return out;
}

// The list as the first builds seeded it: its first 105 entries.
void seed_as_first_builds_did(Pool& pool, const std::string& company) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, "
      "parent_code) VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, ?4, ?5)");
  const auto& list = standard_accounts();
  for (std::size_t i = 0; i < 105; ++i) {
    st.reset();
    st.bind(1, company).bind(2, list[i].code).bind(3, list[i].name);
    st.bind(4, static_cast<std::int64_t>(list[i].account_class));
    if (list[i].parent) {
      st.bind(5, *list[i].parent);
    } else {
      st.bind_null(5);
    }
    st.exec();
  }
}

TEST(StandardChart, ANewCompanyHoldsEverythingAnUpgradedOneHas) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  // Two companies of an early installation: one never seeded (version 15, before the
  // chart existed), one seeded by the build of its time (version 27).
  run_migrations(*pool, standard_chart_up_to(15));
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('old-bare', '19', 'Veche SRL', 'Str. 1', 'Cluj', 'CJ')");
  }
  run_migrations(*pool, standard_chart_up_to(27));
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('old-seeded', '124', 'Seeded SRL', 'Str. 2', 'Iasi', 'IS')");
  }
  seed_as_first_builds_did(*pool, "old-seeded");
  run_migrations(*pool, embedded_migrations());
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('new', '12345674', 'Nouă SRL', 'Str. 3', 'Brasov', 'BV')");
  }
  seed_standard_accounts(*pool, "new");
  const Chart fresh = chart_of(*pool, "new");

  // Every code the upgrades gave the older companies is in a new company's chart.
  for (const char* company : {"old-bare", "old-seeded"}) {
    SCOPED_TRACE(company);
    const Chart old = chart_of(*pool, company);
    EXPECT_FALSE(old.empty());
    for (const auto& [code, row] : old) EXPECT_EQ(fresh.count(code), 1u) << code;
  }

  // Seeding the older companies again brings them level with the new one: the same codes,
  // classes and parents; titles too, except where a backfill wrote its own ("asimilate").
  for (const char* company : {"old-bare", "old-seeded"}) {
    SCOPED_TRACE(company);
    seed_standard_accounts(*pool, company);
    Chart old = chart_of(*pool, company);
    if (std::string(company) == "old-bare") {
      EXPECT_EQ(std::get<0>(old["635"]),
                "Cheltuieli cu alte impozite, taxe și vărsăminte asimilate");
      std::get<0>(old["635"]) = std::get<0>(fresh.at("635"));
    }
    EXPECT_EQ(old.size(), fresh.size());
    for (const auto& [code, row] : fresh) {
      const auto it = old.find(code);
      ASSERT_NE(it, old.end()) << code;
      EXPECT_EQ(it->second, row) << code;
    }
  }
}

// Every account a posting, closing, declaration or balance-sheet row of the program uses is
// in a freshly seeded chart, with its synthetic account above it.
TEST(StandardChart, HoldsEveryAccountTheProgramUses) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  run_migrations(*pool, embedded_migrations());
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('new', '12345674', 'Nouă SRL', 'Str. 3', 'Brasov', 'BV')");
  }
  seed_standard_accounts(*pool, "new");
  const Chart chart = chart_of(*pool, "new");
  for (const std::string_view used : accounts_in_use()) {
    const std::string code(used);
    const auto it = chart.find(code);
    ASSERT_NE(it, chart.end()) << code;
    EXPECT_EQ(std::get<1>(it->second), std::string(1, code[0])) << code;
    if (code.size() > 3) {
      const std::string& parent = std::get<2>(it->second);
      if (parent != "-") {
        EXPECT_EQ(chart.count(parent), 1u) << code;
      }
    }
  }
  // The accounts the product types and the stock postings derive are on the list.
  const std::set<std::string_view> used(accounts_in_use().begin(), accounts_in_use().end());
  for (const char* type :
       {"marfa", "produs_finit", "materie_prima", "material_consumabil", "serviciu"}) {
    const ProductAccounts a = default_product_accounts(type);
    for (const auto& code : {a.stock_account, a.expense_account, a.income_account}) {
      if (!code) continue;
      EXPECT_EQ(used.count(*code), 1u) << type << " " << *code;
      if (a.stock_account == code) {
        const std::string counter = stock_expense_account(*code);
        EXPECT_EQ(used.count(counter), 1u) << *code << " " << counter;
      }
    }
  }
  for (const char* stock : {"303", "348", "381"})
    EXPECT_EQ(used.count(stock_expense_account(stock)), 1u) << stock;
}

}  // namespace
}  // namespace tovanel::db
