#include "db/settings.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "error/app_error.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::db {
namespace {

TEST(SettingsStore, BooleanConvention) {
  tovanel::testing::MigratedDb db;
  EXPECT_TRUE(get_setting_bool(*db.pool, "absent", true));
  EXPECT_FALSE(get_setting_bool(*db.pool, "absent", false));
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1", true},     {"true", true}, {"0", false}, {"", false},
      {"TRUE", false}, {"yes", false}, {" 1", false}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    upsert_setting(*db.pool, "use_anaf_test_env", value);
    EXPECT_EQ(get_setting_bool(*db.pool, "use_anaf_test_env", !expected), expected);
  }
}

TEST(SettingsStore, UpsertKeepsOneRowPerKeyAndStampsTheTime) {
  tovanel::testing::MigratedDb db;
  auto now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  auto before = now();
  upsert_setting(*db.pool, "quiet_hours", "1");
  upsert_setting(*db.pool, "quiet_hours", "");
  upsert_setting(*db.pool, "Quiet_Hours", "0");
  EXPECT_EQ(get_setting_value(*db.pool, "quiet_hours"), std::optional<std::string>(""));
  EXPECT_EQ(get_setting_value(*db.pool, "Quiet_Hours"), std::optional<std::string>("0"));
  EXPECT_EQ(get_setting_value(*db.pool, "quiet"), std::nullopt);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM settings WHERE key = 'quiet_hours'"), 1);
  auto stamped = db.scalar("SELECT updated_at FROM settings WHERE key = 'quiet_hours'");
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, now());
}

TEST(SettingsStore, SqlFailureIsADatabaseError) {
  tovanel::testing::MigratedDb db;
  db.exec("DROP TABLE settings");
  try {
    get_setting_bool(*db.pool, "use_anaf_test_env", true);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Database);
  }
}

}  // namespace
}  // namespace tovanel::db
