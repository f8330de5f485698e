#include "db/pool/migrate.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

using tovanel::testing::ScopedEnv;
using tovanel::testing::TempDir;

// parent and child tables, a column added, then a rebuild of the parent that would
// delete every child row if foreign keys stayed on.
std::vector<Migration> fixture_catalogue() {
  return {
      make_migration(1, "parent and child",
                     "CREATE TABLE parent (id TEXT PRIMARY KEY, amount REAL NOT NULL);\n"
                     "CREATE TABLE child (id TEXT PRIMARY KEY, parent_id TEXT NOT NULL "
                     "REFERENCES parent(id) ON DELETE CASCADE);\n"),
      make_migration(2, "child note", "ALTER TABLE child ADD COLUMN note TEXT;\n"),
      make_migration(
          4, "parent amounts to text",
          "PRAGMA foreign_keys = OFF;\n"
          "CREATE TABLE parent_v2 (id TEXT PRIMARY KEY, amount TEXT NOT NULL);\n"
          "INSERT INTO parent_v2 (id, amount) SELECT id, printf('%.2f', amount) FROM parent;\n"
          "DROP TABLE parent;\n"
          "ALTER TABLE parent_v2 RENAME TO parent;\n"
          "PRAGMA foreign_keys = ON;\n"),
  };
}

std::vector<Migration> first(std::size_t n) {
  auto all = fixture_catalogue();
  all.resize(n);
  return all;
}

std::int64_t count(Pool& pool, const std::string& sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.step();
  return st.int64(0);
}

class MigrationRunner : public ::testing::Test {
 protected:
  TempDir dir;
  std::shared_ptr<Pool> pool = Pool::open(dir.path() / "data.db");

  void expect_refused(const std::vector<Migration>& catalogue, const std::string& fragment) {
    try {
      run_migrations(*pool, catalogue);
      FAIL() << "expected a Migration error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Migration);
      EXPECT_NE(e.display_text().find(fragment), std::string::npos) << e.display_text();
    }
  }
};

TEST_F(MigrationRunner, AppliesInOrderAndTheRebuildKeepsChildRows) {
  run_migrations(*pool, first(2));
  {
    auto conn = pool->acquire();
    conn->exec(
        "INSERT INTO parent VALUES ('p1', 1.5), ('p2', 2);"
        "INSERT INTO child VALUES ('c1', 'p1', 'a'), ('c2', 'p1', NULL), ('c3', 'p2', 'b');");
  }
  run_migrations(*pool, fixture_catalogue());

  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM child"), 3);
  {
    auto conn = pool->acquire();
    auto st = conn->prepare("SELECT amount, typeof(amount) FROM parent WHERE id = 'p1'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "1.50");
    EXPECT_EQ(st.text(1), "text");
    // Enforcement is back on after the rebuild.
    auto fk = conn->prepare("PRAGMA foreign_keys");
    fk.step();
    EXPECT_EQ(fk.int64(0), 1);
  }
  EXPECT_EQ(count(*pool,
                  "SELECT COUNT(*) FROM tovanel_migrations WHERE success = TRUE AND "
                  "execution_time >= 0 AND length(checksum) = 48"),
            3);
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(MigrationRunner, SecondRunAppliesNothing) {
  run_migrations(*pool, fixture_catalogue());
  auto before = count(*pool, "SELECT SUM(execution_time) FROM tovanel_migrations");
  run_migrations(*pool, fixture_catalogue());
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM tovanel_migrations"), 3);
  EXPECT_EQ(count(*pool, "SELECT SUM(execution_time) FROM tovanel_migrations"), before);
}

TEST_F(MigrationRunner, TellsItsShareBeforeEachMissingStepAndAtTheEnd) {
  run_migrations(*pool, first(1));
  std::vector<std::pair<std::size_t, std::int64_t>> told;  // done, migrations recorded then
  const MigrationProgress progress = [&](std::size_t done, std::size_t steps) {
    EXPECT_EQ(steps, 2u);
    told.emplace_back(done, count(*pool, "SELECT COUNT(*) FROM tovanel_migrations"));
  };
  run_migrations(*pool, fixture_catalogue(), progress);
  EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::int64_t>>{{0, 1}, {1, 2}, {2, 3}}));
  told.clear();
  run_migrations(*pool, fixture_catalogue(), progress);
  EXPECT_TRUE(told.empty());
}

TEST_F(MigrationRunner, RefusesAChangedByteOfAnAppliedScriptAndChangesNothing) {
  run_migrations(*pool, first(2));
  auto changed = fixture_catalogue();
  changed[1] = make_migration(2, "child note", "ALTER TABLE child ADD COLUMN note TEXT; \n");
  expect_refused(changed, "migration 2");
  // Version 4 came after the mismatch and was not applied.
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM tovanel_migrations"), 2);
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'parent_v2'"), 0);
}

// A migration rewritten to do the same work faster keeps the files that ran its earlier
// text: that text's checksum is taken for its version only, any other still refused.
TEST_F(MigrationRunner, TakesTheEarlierTextOfARewrittenMigrationOnlyForItsVersion) {
  const std::string former =
      "X'26e5ad97215bb0d083da4cc8bd00dcee45af67a843f6b8354f508bdefc437820a9811882fe9e084d718e1b4"
      "7c116a5cc'";
  const std::vector<Migration> catalogue = {
      make_migration(2, "child note", "CREATE TABLE child (id TEXT);\n"),
      make_migration(930, "rewritten", "CREATE TABLE parent (id TEXT);\n")};
  run_migrations(*pool, catalogue);
  pool->acquire()->exec("UPDATE tovanel_migrations SET checksum = " + former +
                        " WHERE version = 930");
  run_migrations(*pool, catalogue);
  pool->acquire()->exec(
      "UPDATE tovanel_migrations SET checksum = zeroblob(48) WHERE version = 930");
  expect_refused(catalogue, "migration 930");
  pool->acquire()->exec("UPDATE tovanel_migrations SET checksum = " + former +
                        " WHERE version IN (2, 930)");
  expect_refused(catalogue, "migration 2");
}

TEST_F(MigrationRunner, RefusesARecordedVersionTheCatalogueLacks) {
  run_migrations(*pool, fixture_catalogue());
  expect_refused(first(2), "migration 4");
}

TEST_F(MigrationRunner, RefusesAFailedRowBeforeApplyingAnything) {
  run_migrations(*pool, first(2));
  {
    auto conn = pool->acquire();
    conn->exec("UPDATE tovanel_migrations SET success = FALSE WHERE version = 2");
  }
  expect_refused(fixture_catalogue(), "migration 2");
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM tovanel_migrations"), 2);
}

TEST_F(MigrationRunner, AFailingScriptRollsBackAndEarlierOnesStay) {
  auto catalogue = first(2);
  catalogue.push_back(make_migration(
      3, "broken", "CREATE TABLE half (id TEXT);\nINSERT INTO nowhere VALUES (1);\n"));
  expect_refused(catalogue, "migration 3");
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM tovanel_migrations"), 2);
  EXPECT_EQ(count(*pool, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'half'"), 0);
  // The next start goes on from the first version not recorded.
  run_migrations(*pool, fixture_catalogue());
  EXPECT_EQ(count(*pool, "SELECT MAX(version) FROM tovanel_migrations"), 4);
}

TEST(MigrationCatalogue, RebuildIsRecognisedFromTheScript) {
  auto c = fixture_catalogue();
  EXPECT_FALSE(c[0].rebuild);
  EXPECT_TRUE(c[2].rebuild);
  EXPECT_TRUE(make_migration(9, "x", "pragma FOREIGN_KEYS=off;").rebuild);
}

TEST(DatabaseSetUp, PathIsDataDbInTheApplicationFolder) {
  TempDir dir;
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().string());
  auto path = database_path();
  EXPECT_EQ(path, dir.path() / "com.vardoni.zelvoran" / "data.db");
  EXPECT_TRUE(std::filesystem::is_directory(path.parent_path()));
}

TEST(DatabaseSetUp, FailuresHaveTheirKinds) {
  TempDir dir;
  {
    // The application folder cannot be made: a file stands in the way.
    std::ofstream(dir.path() / "blocked") << "x";
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "blocked").string());
    try {
      init_pool();
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
  }
  {
    // data.db cannot be opened: a folder of that name.
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().string());
    std::filesystem::create_directories(dir.path() / "com.vardoni.zelvoran" / "data.db");
    try {
      init_pool();
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Database);
    }
  }
}

}  // namespace
}  // namespace tovanel::db
