#include "db/period_locks.hpp"

#include <gtest/gtest.h>

#include "db/sqlite.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::db {
namespace {

class PeriodLocks : public ::testing::Test {
 protected:
  tovanel::testing::MigratedDb db;
  void SetUp() override {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ'), "
        "('c2', '18547290', 'Beta SRL', 'Str. B 2', 'București', 'B')");
  }
};

TEST_F(PeriodLocks, LockingTwiceKeepsTheFirstLock) {
  insert_period_lock(*db.pool, "c1", "2025-03", "manual", std::nullopt, std::string("închis"));
  auto first = fetch_period_locks(*db.pool, "c1");
  insert_period_lock(*db.pool, "c1", "2025-03", "declaration:D300", std::nullopt, std::nullopt);
  auto again = fetch_period_locks(*db.pool, "c1");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].id, first[0].id);
  EXPECT_EQ(again[0].locked_at, first[0].locked_at);
  EXPECT_EQ(again[0].source, "manual");
  EXPECT_EQ(again[0].note, std::optional<std::string>("închis"));
  EXPECT_EQ(again[0].locked_by, std::nullopt);
}

TEST_F(PeriodLocks, MonthTestIsByExactTextAndPerCompany) {
  insert_period_lock(*db.pool, "c1", "2025-03", "manual", std::nullopt, std::nullopt);
  EXPECT_TRUE(check_period_lock(*db.pool, "c1", "2025-03"));
  EXPECT_FALSE(check_period_lock(*db.pool, "c1", "2025-3"));
  EXPECT_FALSE(check_period_lock(*db.pool, "c2", "2025-03"));
}

TEST_F(PeriodLocks, RangeCutsBothBoundsToTheMonthInclusive) {
  for (const char* p : {"2024-12", "2025-01", "2025-03", "2025-02", "2025-04"})
    insert_period_lock(*db.pool, "c1", p, "manual", std::nullopt, std::nullopt);
  EXPECT_EQ(list_locked_periods_in_range(*db.pool, "c1", "2025-01-15", "2025-03-01"),
            (std::vector<std::string>{"2025-01", "2025-02", "2025-03"}));
  EXPECT_TRUE(list_locked_periods_in_range(*db.pool, "c1", "2025-03", "2025-01").empty());
  auto all = fetch_period_locks(*db.pool, "c1");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.front().period, "2025-04");
  EXPECT_EQ(all.back().period, "2024-12");
}

TEST_F(PeriodLocks, UnlockingAnOpenMonthSucceedsAndIsAudited) {
  delete_period_lock(*db.pool, "c1", "2025-05");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'PERIOD_UNLOCK' AND "
                      "entity_type = 'period_lock' AND entity_id = '2025-05' AND company_id = 'c1' "
                      "AND metadata IS NULL"),
            1);
}

TEST_F(PeriodLocks, DeletingTheCompanyRemovesItsLocks) {
  insert_period_lock(*db.pool, "c2", "2025-01", "manual", std::nullopt, std::nullopt);
  db.exec("DELETE FROM companies WHERE id = 'c2'");
  EXPECT_TRUE(fetch_period_locks(*db.pool, "c2").empty());
}

TEST_F(PeriodLocks, AWriterSeesALockInsideItsOwnTransaction) {
  auto conn = db.pool->acquire();
  Transaction tx(*conn);
  // A lock committed before the writer's transaction began.
  EXPECT_FALSE(check_period_lock(*conn, "c1", "2025-06"));
  tx.commit();
  insert_period_lock(*db.pool, "c1", "2025-06", "manual", std::nullopt, std::nullopt);
  Transaction tx2(*conn);
  EXPECT_TRUE(check_period_lock(*conn, "c1", "2025-06"));
}

}  // namespace
}  // namespace tovanel::db
