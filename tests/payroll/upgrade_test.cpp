// Employees stored before the dependants were kept: the stored deduction of the legal table
// gives their number, any other positive deduction counts as none, and no deduction stays
// no basic deduction.
#include <gtest/gtest.h>

#include "db/pool/migrate.hpp"
#include "db/sqlite.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

TEST(PayrollUpgrade, DependantsFromTheStoredDeduction) {
  tovanel::testing::TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  std::vector<Migration> before;
  for (auto& m : embedded_migrations())
    if (m.version < 260) before.push_back(m);
  run_migrations(*pool, before);
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ');"
        "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, personal_deduction) "
        "VALUES ('a', 'c1', '', 'A', '4050', '810'), ('b', 'c1', '', 'B', '4050', '1215'), "
        "('c', 'c1', '', 'C', '4325', '1946'), ('d', 'c1', '', 'D', '4100', '790'), "
        "('e', 'c1', '', 'E', '9000', '0')");
  }
  run_migrations(*pool, embedded_migrations());
  auto conn = pool->acquire();
  auto st = conn->prepare("SELECT id, persoane_intretinere FROM employees ORDER BY id");
  std::vector<std::string> got;
  while (st.step()) got.push_back(st.text(0) + "=" + (st.is_null(1) ? "null" : st.text(1)));
  EXPECT_EQ(got, (std::vector<std::string>{"a=0", "b=2", "c=4", "d=0", "e=null"}));
}

}  // namespace
}  // namespace tovanel::db
