#include "commands/settings.hpp"

#include <gtest/gtest.h>

#include "support/backend.hpp"

namespace tovanel {
namespace {

using util::Json;

TEST(SettingsCommandsTest, HiddenKeysAreNeverRead) {
  testing::Backend b;
  b.db.exec(
      "INSERT INTO settings(key, value) VALUES ('anaf_token_', 't0'), ('anaf_token_c1', 't1'), "
      "('smartbill_token_c1', 't2'), ('anaf_toke', 'short'), ('archive_path_override', '/arh')");
  const std::pair<const char*, Json> cases[] = {
      {"anaf_token_", nullptr}, {"anaf_token_c1", nullptr},        {"smartbill_token_c1", nullptr},
      {"anaf_toke", "short"},   {"archive_path_override", "/arh"}, {"missing", nullptr},
  };
  for (const auto& [key, expected] : cases) {
    Answer a = b.call("get_setting", {{"key", key}});
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.value(), expected) << key;
  }
  Answer all = b.call("get_all_settings");
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.value(), (Json{{"anaf_toke", "short"}, {"archive_path_override", "/arh"}}));
}

TEST(SettingsCommandsTest, OnlyTokenRowsGiveAnEmptyObject) {
  testing::Backend b;
  b.db.exec(
      "INSERT INTO settings(key, value) VALUES ('anaf_token_x', 'a'), ('smartbill_token_', 'b')");
  EXPECT_EQ(b.call("get_all_settings").json, "{}");
}

TEST(SettingsCommandsTest, ProtectedKeysAreRefused) {
  testing::Backend b;
  b.db.exec("INSERT INTO settings(key, value) VALUES ('archive_path_override', '/arh')");
  const std::pair<const char*, const char*> cases[] = {
      {"anaf_token_c1", "Date invalide: Cheile cu prefixul 'anaf_token_' sunt protejate."},
      {"smartbill_token_", "Date invalide: Cheile cu prefixul 'smartbill_token_' sunt protejate."},
      {"archive_path_override",
       "Date invalide: Cheia 'archive_path_override' nu poate fi scrisă direct; folosiți acțiunea "
       "dedicată (validată)."},
  };
  for (const auto& [key, message] : cases) {
    Answer a = b.call("set_setting", {{"key", key}, {"value", "x"}});
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.value(), (Json{{"kind", "Validation"}, {"message", message}})) << key;
  }
  EXPECT_EQ(b.db.scalar("SELECT COUNT(*) FROM settings WHERE key <> 'archive_path_override'"), 0);
  Answer kept = b.call("get_setting", {{"key", "archive_path_override"}});
  EXPECT_EQ(kept.value(), "/arh");
}

TEST(SettingsCommandsTest, WritesStoreValuesUnchanged) {
  testing::Backend b;
  ASSERT_TRUE(b.call("set_setting", {{"key", ""}, {"value", ""}}).ok);
  ASSERT_TRUE(b.call("set_setting", {{"key", "theme"}, {"value", " dark "}}).ok);
  b.db.exec("UPDATE settings SET updated_at = 5 WHERE key = 'theme'");
  Answer replaced = b.call("set_setting", {{"key", "theme"}, {"value", "light"}});
  ASSERT_TRUE(replaced.ok);
  EXPECT_EQ(replaced.json, "null");
  EXPECT_EQ(b.call("get_setting", {{"key", ""}}).value(), "");
  EXPECT_EQ(b.call("get_setting", {{"key", "theme"}}).value(), "light");
  EXPECT_EQ(b.db.scalar("SELECT COUNT(*) FROM settings WHERE key = 'theme'"), 1);
  EXPECT_GT(b.db.scalar("SELECT updated_at FROM settings WHERE key = 'theme'"), 5);
}

TEST(SettingsCommandsTest, GateAdmitsReadsForEveryRoleAndWritesForAdminAndContabil) {
  testing::Backend b;
  for (const char* role : {"admin", "contabil", "operator", "viewer"}) {
    b.login(role);
    const bool may_write = std::string(role) == "admin" || std::string(role) == "contabil";
    EXPECT_TRUE(b.call("get_setting", {{"key", "k"}}).ok) << role;
    EXPECT_TRUE(b.call("get_all_settings").ok) << role;
    Answer w = b.call("set_setting", {{"key", "k"}, {"value", role}});
    EXPECT_EQ(w.ok, may_write) << role;
    if (!may_write) {
      EXPECT_EQ(w.json, "\"FORBIDDEN\"");
    }
  }
}

}  // namespace
}  // namespace tovanel
