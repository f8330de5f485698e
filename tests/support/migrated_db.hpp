#pragma once
// A real database file in a temporary folder, migrated with the embedded catalogue.

#include <memory>

#include "db/pool/migrate.hpp"
#include "support/test_env.hpp"

namespace tovanel::testing {

struct MigratedDb {
  TempDir dir;
  std::shared_ptr<db::Pool> pool;

  MigratedDb() : pool(db::Pool::open(dir.path() / "data.db")) {
    db::run_migrations(*pool, db::embedded_migrations());
  }

  // Runs a statement and answers the first column of its first row as an integer.
  std::int64_t scalar(const std::string& sql) {
    auto conn = pool->acquire();
    auto st = conn->prepare(sql);
    st.step();
    return st.int64(0);
  }

  void exec(const std::string& sql) {
    auto conn = pool->acquire();
    conn->exec(sql);
  }
};

}  // namespace tovanel::testing
