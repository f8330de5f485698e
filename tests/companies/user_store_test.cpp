#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/companies/users.hpp"
#include "support/migrated_db.hpp"

namespace tovanel {
namespace {

db::NewUser new_user(std::string id, std::string name, std::string role = "admin") {
  return {std::move(id), std::move(name), "$argon2id$x", std::move(role), 1000};
}

TEST(UserStore, FirstUserInsertLetsOnlyOneOfManyThrough) {
  testing::MigratedDb db;
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      if (db::insert_first_user(*db.pool,
                                new_user("u" + std::to_string(i), "admin" + std::to_string(i))))
        ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners.load(), 1);
  EXPECT_EQ(db::count_users(*db.pool), 1);
}

TEST(UserStore, ConcurrentWrongPasswordsAreAllCounted) {
  testing::MigratedDb db;
  db::insert_user(*db.pool, new_user("u1", "ana"));
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] { db::record_failed_login(*db.pool, "u1", 5000); });
  for (auto& t : threads) t.join();
  const auto row = db::find_login_row(*db.pool, "ana");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->failed_attempts, 6);
  EXPECT_EQ(row->locked_until, 5900);
}

TEST(UserStore, LastAdminGuardHoldsUnderConcurrentDemotions) {
  // Two active administrators demoting each other at once: one must stay.
  testing::MigratedDb db;
  db::insert_user(*db.pool, new_user("a", "a"));
  db::insert_user(*db.pool, new_user("b", "b"));
  std::vector<db::UpdateUserOutcome> outcomes(2);
  std::thread ta([&] {
    outcomes[0] = db::update_user_row(*db.pool, "a", std::string("viewer"), std::nullopt);
  });
  std::thread tb([&] { outcomes[1] = db::update_user_row(*db.pool, "b", std::nullopt, false); });
  ta.join();
  tb.join();
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users WHERE role = 'admin' AND is_active = 1"), 1);
  EXPECT_EQ((outcomes[0] == db::UpdateUserOutcome::LastAdmin) +
                (outcomes[1] == db::UpdateUserOutcome::LastAdmin),
            1);
}

}  // namespace
}  // namespace tovanel
