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
  insert_period_lock(*db.pool, "c1", "2025-03", "declaration:SAFT", std::nullopt, std::nullopt);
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
  EXPECT_TRUE(check_period_lock(*db.pool, "c1", "2025-03", Booking::kLedger));
  EXPECT_FALSE(check_period_lock(*db.pool, "c1", "2025-3", Booking::kLedger));
  EXPECT_FALSE(check_period_lock(*db.pool, "c2", "2025-03", Booking::kLedger));
}

// A filed payroll return holds payroll and dividends, a filed VAT return the documents that
// bear VAT, a return of the books and a lock by hand everything; each refusal names the lock
// that applies.
TEST_F(PeriodLocks, AFiledReturnFreezesOnlyWhatItDeclares) {
  const std::string payroll =
      "declarație depusă: D112, care acoperă salariile, dividendele și notele lor";
  const std::string vat =
      "declarație depusă: D300, care acoperă documentele cu TVA și închiderea TVA";
  struct Case {
    std::vector<const char*> sources;
    std::string ledger, payroll, vat;  // what holds a write of each kind; empty: open
  };
  const std::vector<Case> cases = {
      {{"declaration:D112"}, "", payroll, ""},
      {{"declaration:D205"},
       "",
       "declarație depusă: D205, care acoperă salariile, dividendele "
       "și notele lor",
       ""},
      {{"declaration:D300"}, "", "", vat},
      {{"declaration-pending:D394"},
       "",
       "",
       "declarație depusă: D394, care acoperă documentele cu TVA și închiderea TVA"},
      {{"declaration:D112", "declaration:D300"}, "", payroll, vat},
      {{"declaration:SAFT"},
       "declarație depusă: SAFT, care acoperă toate înregistrările lunii",
       "declarație depusă: SAFT, care acoperă toate înregistrările lunii",
       "declarație depusă: SAFT, care acoperă toate înregistrările lunii"},
      {{"declaration:D112", "manual"}, "blocare manuală", "blocare manuală", "blocare manuală"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources.front());
    db.exec("DELETE FROM period_locks");
    for (const char* source : c.sources)
      insert_period_lock(*db.pool, "c1", "2026-12", source, std::nullopt, std::nullopt);
    EXPECT_EQ(fetch_period_locks(*db.pool, "c1").size(), c.sources.size());
    EXPECT_TRUE(check_period_lock(*db.pool, "c1", "2026-12", Booking::kAny));
    const std::pair<Booking, std::string> writes[] = {
        {Booking::kLedger, c.ledger}, {Booking::kPayroll, c.payroll}, {Booking::kVat, c.vat}};
    for (const auto& [booking, holder] : writes) {
      EXPECT_EQ(check_period_lock(*db.pool, "c1", "2026-12", booking), !holder.empty());
      if (!holder.empty()) {
        EXPECT_EQ(period_lock_kind(*db.pool, "c1", "2026-12", booking), holder);
      }
      EXPECT_EQ(list_locked_periods_in_range(*db.pool, "c1", "2026-12", "2026-12", booking).size(),
                holder.empty() ? 0u : 1u);
    }
  }
  EXPECT_EQ(booking_of_source("PAYROLL"), Booking::kPayroll);
  EXPECT_EQ(booking_of_source("VAT_CLOSE"), Booking::kVat);
  EXPECT_EQ(booking_of_source("RECEIVED_INVOICE"), Booking::kVat);
  EXPECT_EQ(booking_of_source("PAYMENT"), Booking::kLedger);
}

// Unlocking one lock of a month leaves the others; without a source every lock goes.
TEST_F(PeriodLocks, UnlockingNamesTheLockOrTakesTheWholeMonth) {
  for (const char* source : {"declaration:D112", "declaration:D300", "manual"})
    insert_period_lock(*db.pool, "c1", "2026-12", source, std::nullopt, std::nullopt);
  const auto one = remove_period_lock(*db.pool, "c1", "2026-12", std::string("declaration:D300"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].source, "declaration:D300");
  EXPECT_EQ(fetch_period_locks(*db.pool, "c1").size(), 2u);
  EXPECT_EQ(remove_period_lock(*db.pool, "c1", "2026-12").size(), 2u);
  EXPECT_TRUE(fetch_period_locks(*db.pool, "c1").empty());
}

TEST_F(PeriodLocks, RangeCutsBothBoundsToTheMonthInclusive) {
  for (const char* p : {"2024-12", "2025-01", "2025-03", "2025-02", "2025-04"})
    insert_period_lock(*db.pool, "c1", p, "manual", std::nullopt, std::nullopt);
  EXPECT_EQ(list_locked_periods_in_range(*db.pool, "c1", "2025-01-15", "2025-03-01", Booking::kAny),
            (std::vector<std::string>{"2025-01", "2025-02", "2025-03"}));
  EXPECT_TRUE(
      list_locked_periods_in_range(*db.pool, "c1", "2025-03", "2025-01", Booking::kAny).empty());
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
  EXPECT_FALSE(check_period_lock(*conn, "c1", "2025-06", Booking::kLedger));
  tx.commit();
  insert_period_lock(*db.pool, "c1", "2025-06", "manual", std::nullopt, std::nullopt);
  Transaction tx2(*conn);
  EXPECT_TRUE(check_period_lock(*conn, "c1", "2025-06", Booking::kLedger));
}

}  // namespace
}  // namespace tovanel::db
