#include "db/bulk_pages.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "db/pool/pool.hpp"
#include "db/sqlite.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

using tovanel::testing::TempDir;

constexpr const char* kRows =
    "WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
    "INSERT INTO t (k, v) SELECT printf('k%08d', i), printf('%0200d', i) FROM n";

void add_rows(Connection& conn, int from, int to) {
  auto st = conn.prepare(kRows);
  st.bind(1, from).bind(2, to).exec();
}

// Pages taken in a room, on its thread and on a second writer's, are in the runs while it
// lasts; none is left in them once it ends, and the rows are all there.
TEST(BulkPages, ARoomsPagesComeFromTheRunsAndAllGoBackAtItsEnd) {
  TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  auto conn = pool->acquire();
  conn->exec("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT NOT NULL)");
  add_rows(*conn, 1, 2'000);
  EXPECT_EQ(bulk_page_bytes(), 0u);
  {
    BulkWriteRoom room(*conn, 64 * 1024);
    Transaction tx(*conn);
    add_rows(*conn, 2'001, 40'000);
    const std::size_t own = bulk_page_bytes();
    EXPECT_GT(own, 0u);
    std::thread writer([&] {
      BulkPages pages;
      add_rows(*conn, 40'001, 80'000);
    });
    writer.join();
    EXPECT_GT(bulk_page_bytes(), own);
    tx.commit();
  }
  EXPECT_EQ(bulk_page_bytes(), 0u);

  auto count = conn->prepare("SELECT count(*), count(DISTINCT k), sum(CAST(v AS INTEGER)) FROM t");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.int64(0), 80'000);
  EXPECT_EQ(count.int64(1), 80'000);
  EXPECT_EQ(count.int64(2), 80'000LL * 80'001 / 2);
  auto check = conn->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.text(0), "ok");
}

// A room whose transaction fails gives its pages back as well, and the file is as it was.
TEST(BulkPages, ARolledBackRoomLeavesNeitherPagesNorRows) {
  TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  auto conn = pool->acquire();
  conn->exec("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT NOT NULL)");
  add_rows(*conn, 1, 100);
  {
    BulkWriteRoom room(*conn, 64 * 1024);
    Transaction tx(*conn);
    add_rows(*conn, 101, 30'000);
    EXPECT_GT(bulk_page_bytes(), 0u);
  }
  EXPECT_EQ(bulk_page_bytes(), 0u);
  auto count = conn->prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.int64(0), 100);
}

}  // namespace
}  // namespace tovanel::db
