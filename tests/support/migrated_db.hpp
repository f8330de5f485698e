#pragma once
// A real database file in a temporary folder, migrated with the embedded catalogue.
// The catalogue runs once per test program into a template file (VACUUM INTO makes it
// standalone); each fixture starts from a copy, so a suite does not pay the full
// migration for every test.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "db/pool/migrate.hpp"
#include "support/day_totals.hpp"
#include "support/test_env.hpp"

namespace tovanel::testing {

// The template is shared by the test processes (ctest runs each test in its own): it
// lives in the temporary folder under a name made from the catalogue's checksums, so a
// changed script gets a new template, and it is published by an atomic rename.
inline const std::filesystem::path& migrated_template() {
  static std::once_flag once;
  static std::filesystem::path file;
  std::call_once(once, [] {
    std::string checksums;
    for (const auto& m : db::embedded_migrations())
      checksums.append(reinterpret_cast<const char*>(m.checksum.data()), m.checksum.size());
    auto digest = std::hash<std::string>{}(checksums);
    file = std::filesystem::temp_directory_path() /
           ("tovanel-schema-" + std::to_string(digest) + ".db");
    if (std::filesystem::exists(file)) return;
    TempDir scratch_dir;
    auto scratch = scratch_dir.path() / "scratch.db";
    auto staged = scratch_dir.path() / "template.db";
    {
      auto pool = db::Pool::open(scratch);
      db::run_migrations(*pool, db::embedded_migrations());
      auto conn = pool->acquire();
      conn->prepare("VACUUM INTO ?1").bind(1, staged.string()).exec();
    }
    std::error_code ec;
    std::filesystem::rename(staged, file, ec);
    if (ec) {  // another folder's file system: copy, then rename within the target
      auto partial = file;
      partial += "." + std::to_string(::getpid());
      std::filesystem::copy_file(staged, partial);
      std::filesystem::rename(partial, file);
    }
  });
  return file;
}

struct MigratedDb {
  TempDir dir;
  std::shared_ptr<db::Pool> pool;

  explicit MigratedDb(db::PoolOptions options = {}) {
    std::filesystem::copy_file(migrated_template(), dir.path() / "data.db");
    pool = db::Pool::open(dir.path() / "data.db", options);
  }

  // A pool that refuses a second connection to a thread holding the write lock: a code path
  // of that shape fails its test instead of stalling other writers in use.
  static db::PoolOptions strict() {
    db::PoolOptions options;
    options.refuse_acquire_while_writing = true;
    return options;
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

  // After notes and their lines are written here by hand.
  void recount_day_totals() {
    auto conn = pool->acquire();
    testing::recount_day_totals(*conn);
  }
};

}  // namespace tovanel::testing
