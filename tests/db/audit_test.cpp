#include "db/audit.hpp"

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::db {
namespace {

TEST(AuditLog, AbsentValuesAreNullAndIdsSortInCreationOrder) {
  tovanel::testing::MigratedDb db;
  write_audit_log(*db.pool, "company_created", "company", "c1", std::nullopt, std::nullopt);
  write_audit_log_attributed(*db.pool, "LOGIN", "user", "u1", std::nullopt, R"({"ok":true})", "u1",
                             "Ana Pop");
  auto conn = db.pool->acquire();
  auto st = conn->prepare(
      "SELECT id, action, company_id IS NULL, metadata IS NULL, user_id, user_label, "
      "abs(created_at - unixepoch()) <= 2 FROM audit_log ORDER BY id");
  ASSERT_TRUE(st.step());
  auto first_id = st.text(0);
  EXPECT_EQ(first_id.size(), 36u);
  EXPECT_EQ(st.text(1), "company_created");
  EXPECT_EQ(st.int64(2), 1);
  EXPECT_EQ(st.int64(3), 1);
  EXPECT_TRUE(st.is_null(4));
  EXPECT_EQ(st.int64(6), 1);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(1), "LOGIN");
  EXPECT_EQ(st.text(4), "u1");
  EXPECT_EQ(st.text(5), "Ana Pop");
  EXPECT_LT(first_id, st.text(0));
}

TEST(AuditLog, AFailedInsertIsOneWarnLineAndNeverReachesTheCaller) {
  tovanel::testing::MigratedDb db;
  db.exec("DROP TABLE audit_log");
  auto sink = std::make_shared<log::MemorySink>();
  log::install(log::Filter::default_filter(), {sink});
  EXPECT_NO_THROW(
      write_audit_log(*db.pool, "invoice_created", "invoice", "i1", "c1", std::nullopt));
  EXPECT_NO_THROW(write_audit_log_attributed(*db.pool, "LOGOUT", "user", "u1", std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt));
  log::install(log::Filter::default_filter(), {});

  auto records = sink->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, log::Level::Warn);
  EXPECT_EQ(records[0].target, "zelvoran_desktop_lib::db::audit");
  EXPECT_EQ(records[0].message, "Failed to write audit_log entry (non-fatal)");
  ASSERT_EQ(records[0].fields.size(), 4u);
  EXPECT_EQ(records[0].fields[0].second, "invoice_created");
  EXPECT_EQ(records[0].fields[1].second, "invoice");
  EXPECT_EQ(records[0].fields[2].second, "i1");
  EXPECT_NE(records[0].fields[3].second.find("audit_log"), std::string::npos);
  EXPECT_EQ(records[1].message, "Failed to write attributed audit_log entry (non-fatal)");
}

}  // namespace
}  // namespace tovanel::db
