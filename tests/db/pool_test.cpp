#include "db/pool/pool.hpp"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel::db {
namespace {

using namespace std::chrono_literals;
using tovanel::testing::TempDir;

TEST(Pool, ConnectionsHaveWalForeignKeysAndBusyTimeout) {
  TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  auto conn = pool->acquire();
  auto mode = conn->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
  auto fk = conn->prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(fk.step());
  EXPECT_EQ(fk.int64(0), 1);
  auto busy = conn->prepare("PRAGMA busy_timeout");
  ASSERT_TRUE(busy.step());
  EXPECT_EQ(busy.int64(0), 5000);
}

double resident_file_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssFile:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
  return 0;
}

// The pages a query read in place count in the program's memory until the connection lets
// go of its mapping; it reads the same rows afterwards.
TEST(Pool, AConnectionLetsGoOfTheFilePagesItReadInPlace) {
  TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  auto conn = pool->acquire();
  conn->exec(
      "CREATE TABLE t (v TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
      "INSERT INTO t SELECT printf('%.4000d', i) FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE);");
  const auto scanned = [&] {
    auto st = conn->prepare("SELECT count(*), sum(length(v)) FROM t");
    EXPECT_TRUE(st.step());
    return st.int64(0) + st.int64(1);
  };
  const std::int64_t rows = scanned();
  const double read = resident_file_mb();
  conn->release_mapped_pages();
  EXPECT_LT(resident_file_mb(), read - 10) << "16 MB read in place stay resident";
  EXPECT_EQ(scanned(), rows);
}

TEST(Pool, AtMostFiveAndWaitersServedInArrivalOrder) {
  TempDir dir;
  PoolOptions options;
  options.acquire_timeout = 5s;
  auto pool = Pool::open(dir.path() / "data.db", options);

  std::vector<PooledConnection> held;
  for (int i = 0; i < 5; ++i) held.push_back(pool->acquire());
  EXPECT_EQ(pool->size(), 5u);

  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] {
      auto c = pool->acquire();
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      std::this_thread::sleep_for(20ms);
    });
    // Arrival order 0, 1, 2: the next waiter starts once this one is queued.
    while (pool->waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::sleep_for(1ms);
  }
  held.pop_back();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_LE(pool->size(), 5u);
}

// Only an idle connection is given at once: none is opened for it, and none once the pool
// is closed.
TEST(Pool, TryAcquireIdleNeverWaitsNorOpens) {
  TempDir dir;
  auto pool = Pool::open(dir.path() / "data.db");
  auto first = pool->acquire();
  EXPECT_FALSE(pool->try_acquire_idle());
  EXPECT_EQ(pool->size(), 1u);
  { auto second = pool->acquire(); }
  auto idle = pool->try_acquire_idle();
  ASSERT_TRUE(idle);
  EXPECT_TRUE((*idle)->ping());
  EXPECT_EQ(pool->size(), 2u);
  idle.reset();
  pool->close();
  EXPECT_FALSE(pool->try_acquire_idle());
}

// A connection taken out leaves the pool room for another; one given joins the idle ones
// while there is room, ends a transaction it holds, and is closed past the room or once the
// pool is.
TEST(Pool, ConnectionsTakenOutAndGivenBack) {
  TempDir dir;
  PoolOptions options;
  options.max_connections = 2;
  auto pool = Pool::open(dir.path() / "data.db", options);
  { auto a = pool->acquire(); }
  auto taken = pool->take_idle();
  ASSERT_TRUE(taken);
  EXPECT_EQ(pool->size(), 0u);
  EXPECT_FALSE(pool->take_idle());
  taken->exec("BEGIN");
  pool->give(std::move(*taken));
  EXPECT_EQ(pool->size(), 1u);
  {
    auto back = pool->acquire();
    EXPECT_FALSE(back->in_transaction());
    auto second = pool->acquire();
    EXPECT_EQ(pool->size(), 2u);
    ConnectionOptions outside = pool->connection_options();
    pool->give(Connection::open(outside));  // no room: closed
    EXPECT_EQ(pool->size(), 2u);
  }
  pool->close();
  pool->give(Connection::open(pool->connection_options()));
  EXPECT_EQ(pool->size(), 0u);
}

TEST(Pool, AcquireTimesOutWithADatabaseError) {
  TempDir dir;
  PoolOptions options;
  options.max_connections = 1;
  options.acquire_timeout = 50ms;
  auto pool = Pool::open(dir.path() / "data.db", options);
  auto held = pool->acquire();
  try {
    pool->acquire();
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Database);
  }
}

TEST(Pool, AnOpenTransactionIsRolledBackOnReturn) {
  TempDir dir;
  PoolOptions options;
  options.max_connections = 1;
  auto pool = Pool::open(dir.path() / "data.db", options);
  {
    auto c = pool->acquire();
    c->exec("CREATE TABLE t (x INTEGER)");
    c->exec("BEGIN; INSERT INTO t VALUES (1);");
  }
  auto c = pool->acquire();
  EXPECT_FALSE(c->in_transaction());
  auto st = c->prepare("SELECT COUNT(*) FROM t");
  st.step();
  EXPECT_EQ(st.int64(0), 0);
}

// A holder of the write lock asking for a second connection is counted, and refused when the
// pool is told to; a committed, rolled-back or deferred transaction holds nothing.
TEST(Pool, AHolderOfTheWriteLockGetsNoSecondConnection) {
  TempDir dir;
  for (bool refuse : {false, true}) {
    PoolOptions options;
    options.refuse_acquire_while_writing = refuse;
    auto pool = Pool::open(dir.path() / ("data" + std::to_string(refuse) + ".db"), options);
    auto conn = pool->acquire();
    {
      Transaction tx(*conn);
      EXPECT_EQ(write_transactions_held(), 1);
      if (refuse) {
        try {
          pool->acquire();
          FAIL() << "a second connection was lent";
        } catch (const AppError& e) {
          EXPECT_EQ(e.kind(), ErrorKind::Database);
        }
      } else {
        pool->acquire();
      }
      EXPECT_EQ(pool->acquires_while_writing(), 1u);
      // Another thread is not the holder.
      std::thread([&] { pool->acquire(); }).join();
      EXPECT_EQ(pool->acquires_while_writing(), 1u);
      tx.commit();
    }
    { Transaction rolled_back(*conn); }
    { Transaction deferred(*conn, Transaction::Mode::Deferred); }
    EXPECT_EQ(write_transactions_held(), 0);
    pool->acquire();
    EXPECT_EQ(pool->acquires_while_writing(), 1u);
  }
}

}  // namespace
}  // namespace tovanel::db
