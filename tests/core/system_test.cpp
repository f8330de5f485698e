#include "commands/system.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/catalogue.hpp"
#include "support/backend.hpp"

namespace tovanel {
namespace {

using util::Json;
namespace fs = std::filesystem;

fs::path data_dir(testing::Backend& b) { return b.db.dir.path() / "xdg" / "com.vardoni.zelvoran"; }

TEST(AppInfoTest, FixedMembersInOrderAndTheFolderIsCreated) {
  testing::Backend b;
  ASSERT_FALSE(fs::exists(data_dir(b)));
  Answer info = b.call("get_app_info");
  ASSERT_TRUE(info.ok) << info.json;
  const std::string dir = data_dir(b).string();
  EXPECT_EQ(info.json, R"({"name":"Tovanel","version":"0.9.0","dbPath":")" + dir +
                           R"(/data.db","appDataDir":")" + dir + R"("})");
  EXPECT_TRUE(fs::is_directory(data_dir(b)));
  EXPECT_EQ(b.call("get_db_path").value(), dir + "/data.db");
}

TEST(AppInfoTest, AnswersWithoutStateOrSession) {
  testing::TempDir home;
  testing::ScopedEnv env("XDG_DATA_HOME", home.path().string());
  Invoker invoker(nullptr, command_catalogue());  // the database never opened
  Answer info = invoker.invoke("get_app_info");
  ASSERT_TRUE(info.ok) << info.json;
  EXPECT_EQ(info.value()["dbPath"], (home.path() / "com.vardoni.zelvoran/data.db").string());
  EXPECT_EQ(invoker.invoke("get_db_path").json, "\"SERVICE_UNAVAILABLE\"");
}

TEST(AutostartTest, EntryDecidesAndTheKeyMirrorsIt) {
  testing::Backend b;
  auto autostart = std::make_shared<MemoryAutostart>();
  b.app().set_autostart(autostart);
  EXPECT_EQ(b.call("get_autostart").json, "false");
  ASSERT_TRUE(b.call("set_autostart", {{"enabled", true}}).ok);
  EXPECT_TRUE(autostart->is_enabled());
  EXPECT_EQ(b.call("get_autostart").json, "true");
  EXPECT_EQ(b.call("get_setting", {{"key", "autostart"}}).value(), "1");
  b.db.exec("UPDATE settings SET updated_at = 7 WHERE key = 'autostart'");
  ASSERT_TRUE(b.call("set_autostart", {{"enabled", false}}).ok);
  EXPECT_EQ(b.call("get_setting", {{"key", "autostart"}}).value(), "0");
  EXPECT_EQ(b.db.scalar("SELECT updated_at FROM settings WHERE key = 'autostart'"), 7);

  autostart->fail_with("no autostart folder");
  Answer failed = b.call("set_autostart", {{"enabled", true}});
  EXPECT_EQ(failed.value(), (Json{{"kind", "Other"}, {"message", "no autostart folder"}}));
  EXPECT_EQ(b.call("get_setting", {{"key", "autostart"}}).value(), "0");

  Answer missing = b.call("set_autostart");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(b.call("get_autostart").json, "false");
}

TEST(ArchiveFolderTest, OverrideOrDefaultIsCreatedThenOpened) {
  testing::Backend b;
  auto opener = std::make_shared<RecordingOpener>();
  b.app().set_opener(opener);
  const fs::path custom = b.db.dir.path() / "custom" / "arhiva";
  struct Case {
    std::optional<std::string> override_value;
    fs::path expected;
  };
  const Case cases[] = {
      {std::nullopt, data_dir(b) / "archive"},
      {"", data_dir(b) / "archive"},
      {custom.string(), custom},
  };
  for (const auto& c : cases) {
    b.db.exec("DELETE FROM settings");
    if (c.override_value) {
      b.db.exec("INSERT INTO settings(key, value) VALUES ('archive_path_override', '" +
                *c.override_value + "')");
    }
    Answer a = b.call("open_archive_folder");
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    EXPECT_EQ(opener->opened().back(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  opener->fail_with("no file manager");
  EXPECT_EQ(b.call("open_archive_folder").value(),
            (Json{{"kind", "Other"}, {"message", "no file manager"}}));
}

// Rows of the audit table, as the writers leave them.
void audit(testing::Backend& b, const std::string& id, const std::string& action,
           const std::string& entity_id, const char* company, const char* metadata,
           std::int64_t created_at) {
  auto conn = b.db.pool->acquire();
  auto st = conn->prepare(
      "INSERT INTO audit_log (id, action, entity_type, entity_id, company_id, metadata, "
      "created_at) "
      "VALUES (?1, ?2, 'x', ?3, ?4, ?5, ?6)");
  st.bind(1, id).bind(2, action).bind(3, entity_id);
  st.bind(4, company ? std::optional<std::string>(company) : std::nullopt);
  st.bind(5, metadata ? std::optional<std::string>(metadata) : std::nullopt);
  st.bind(6, created_at);
  st.exec();
}

TEST(ActivityLogTest, SelectionByActionAndCompany) {
  testing::Backend b;
  audit(b, "a1", "invoice_created", "inv1", "c1", R"({"n":1})", 100);
  audit(b, "a2", "background_task_run", "poll", nullptr, nullptr, 300);
  audit(b, "a3", "invoice_created", "inv2", nullptr, nullptr, 200);  // no company: nobody's
  audit(b, "a4", "auth_login", "u1", "c1", nullptr, 400);            // not an activity action
  audit(b, "a5", "company_updated", "c2", "c2", nullptr, 500);       // another company

  auto ids = [&](const char* company) {
    Answer a = b.call("get_activity_log", {{"companyId", company}, {"extra", true}});
    EXPECT_TRUE(a.ok) << a.json;
    std::vector<std::string> out;
    for (const auto& e : a.value()) out.push_back(e["id"].get<std::string>());
    return out;
  };
  EXPECT_EQ(ids("c1"), (std::vector<std::string>{"a2", "a1"}));
  EXPECT_EQ(ids("no-such-company"), (std::vector<std::string>{"a2"}));

  Answer a = b.call("get_activity_log", {{"companyId", "c1"}});
  EXPECT_EQ(a.value()[0],
            (Json{{"id", "a2"}, {"entityId", "poll"}, {"metadata", ""}, {"createdAt", 300}}));
  EXPECT_EQ(a.value()[1]["metadata"], R"({"n":1})");
}

TEST(ActivityLogTest, CsvByteForByte) {
  testing::Backend b;
  EXPECT_EQ(b.call("export_activity_log_csv", {{"companyId", "c1"}}).value(),
            "\xEF\xBB\xBFID,Task,Rezultat,Timp\r\n");

  audit(b, "=id", "background_task_run", "=SUM(A1)", nullptr, R"({"result":"ok"})", 0);
  audit(b, "r2", "invoice_updated", "inv,1", "c1", "-5 \"x\"", 1765765200);
  audit(b, "r3", "invoice_deleted", "inv3", "c1", nullptr, 253402300800);  // year 10000
  audit(b, "r4", "invoice_stornoed", "inv4", "c1", "@", 999999999999999);  // past the calendar
  Answer a = b.call("export_activity_log_csv", {{"companyId", "c1"}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value().get<std::string>(),
            "\xEF\xBB\xBFID,Task,Rezultat,Timp\r\n"
            "r4,inv4,\"'@\",999999999999999\r\n"
            "r3,inv3,\"\",10000-01-01 00:00:00\r\n"
            "r2,inv,1,\"'-5 \"\"x\"\"\",2025-12-15 02:20:00\r\n"
            "=id,'=SUM(A1),\"{\"\"result\"\":\"\"ok\"\"}\",1970-01-01 00:00:00\r\n");
}

TEST(ActivityLogTest, LimitsKeepTheNewestRows) {
  testing::Backend b;
  {
    auto conn = b.db.pool->acquire();
    conn->exec("BEGIN");
    for (int i = 1; i <= 510; ++i) {
      conn->prepare(
              "INSERT INTO audit_log (id, action, entity_type, entity_id, company_id, created_at) "
              "VALUES (?1, 'invoice_created', 'invoice', 'e', 'c1', ?2)")
          .bind(1, "r" + std::to_string(i))
          .bind(2, std::int64_t{i})
          .exec();
    }
    conn->exec("COMMIT");
  }
  Answer log = b.call("get_activity_log", {{"companyId", "c1"}});
  ASSERT_EQ(log.value().size(), 50u);
  EXPECT_EQ(log.value()[0]["id"], "r510");
  EXPECT_EQ(log.value()[49]["id"], "r461");
  std::string csv = b.call("export_activity_log_csv", {{"companyId", "c1"}}).value();
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = csv.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, 501u);
  EXPECT_EQ(csv.find(",r10,"), std::string::npos);
  EXPECT_NE(csv.rfind("r11,e,"), std::string::npos);
}

// Fake per-company services: which companies are authorised and which steps fail.
struct FakeCompanies {
  std::vector<std::string> ids;
  std::set<std::string> authorised;
  std::set<std::string> failing_poll;
  std::set<std::string> failing_spv;
  std::vector<std::string> calls;
  bool fail_list = false;

  void install(App& app) {
    SyncServices& s = app.sync_services();
    s.fetch_company_ids = [this](const AppState&) {
      if (fail_list) throw AppError::database("no such table: companies");
      return ids;
    };
    s.has_company_token = [this](const AppState&, const std::string& id) {
      return authorised.count(id) > 0;
    };
    s.poll_submitted_for_company = [this](const AppState&, const std::string& id) -> std::uint32_t {
      calls.push_back("poll " + id);
      if (failing_poll.count(id)) throw AppError::other("poll failed for " + id);
      return 2;
    };
    s.sync_spv_for_company = [this](const AppState&, const std::string& id,
                                    bool test) -> std::uint32_t {
      calls.push_back(std::string(test ? "spv-test " : "spv ") + id);
      if (failing_spv.count(id)) throw AppError::database("network detail");
      return 3;
    };
  }
};

TEST(ManualSyncTest, CountsStoresAndEmits) {
  testing::Backend b;
  auto events = std::make_shared<MemoryEventSink>();
  b.app().set_events(events);
  FakeCompanies fake;
  fake.ids = {"c1", "c2", "c3"};
  fake.authorised = {"c1", "c3"};
  fake.failing_poll = {"c1"};
  fake.install(b.app());
  b.db.exec("INSERT INTO settings(key, value) VALUES ('use_anaf_test_env', 'true')");

  const std::int64_t before = unix_seconds_now();
  Answer a = b.call("manual_sync");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(fake.calls,
            (std::vector<std::string>{"poll c1", "spv-test c1", "poll c3", "spv-test c3"}));
  Json v = a.value();
  EXPECT_EQ(v["statusPolls"], 2);
  EXPECT_EQ(v["newReceived"], 6);
  EXPECT_GE(v["updatedAt"].get<std::int64_t>(), before);
  EXPECT_EQ(
      v["failures"],
      Json::parse(R"([{"companyId":"c1","step":"statusPoll","message":"poll failed for c1"}])"));
  EXPECT_EQ(b.call("get_setting", {{"key", "last_sync_at"}}).value(),
            std::to_string(v["updatedAt"].get<std::int64_t>()));
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].name, "sync_completed");
  EXPECT_EQ(events->events()[0].payload_json, a.json);
}

TEST(ManualSyncTest, NoAuthorisedCompanyStillCompletes) {
  testing::Backend b;  // default services: real company list, no tokens
  b.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) "
      "VALUES ('c1', 'RO1', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
  Answer a = b.call("manual_sync");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value()["statusPolls"], 0);
  EXPECT_EQ(a.value()["failures"], Json::array());
  EXPECT_EQ(b.call("get_setting", {{"key", "last_sync_at"}}).value(),
            std::to_string(a.value()["updatedAt"].get<std::int64_t>()));
}

TEST(ManualSyncTest, EveryCompanyFailingIsNotASynchronisation) {
  testing::Backend b;
  auto events = std::make_shared<MemoryEventSink>();
  b.app().set_events(events);
  b.db.exec("INSERT INTO settings(key, value) VALUES ('last_sync_at', '1000')");
  FakeCompanies fake;
  fake.ids = {"c1", "c2"};
  fake.authorised = fake.failing_poll = fake.failing_spv = {"c1", "c2"};
  fake.install(b.app());
  Answer a = b.call("manual_sync");
  ASSERT_TRUE(a.ok) << a.json;
  Json v = a.value();
  EXPECT_EQ(v["statusPolls"], 0);
  EXPECT_EQ(v["newReceived"], 0);
  EXPECT_EQ(v["updatedAt"], 1000);
  ASSERT_EQ(v["failures"].size(), 4u);
  EXPECT_EQ(
      v["failures"][1],
      Json::parse(
          R"({"companyId":"c1","step":"received","message":"Eroare la accesarea bazei de date."})"))
      << v["failures"][1].dump();
  EXPECT_EQ(b.call("get_setting", {{"key", "last_sync_at"}}).value(), "1000");
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].payload_json, a.json);
}

TEST(ManualSyncTest, FailingCompanyListFailsTheCommand) {
  testing::Backend b;
  auto events = std::make_shared<MemoryEventSink>();
  b.app().set_events(events);
  FakeCompanies fake;
  fake.fail_list = true;
  fake.install(b.app());
  Answer a = b.call("manual_sync");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value()["kind"], "Database");
  EXPECT_EQ(b.call("get_setting", {{"key", "last_sync_at"}}).json, "null");
  EXPECT_TRUE(events->events().empty());

  run_tray_sync(b.app());  // the tray treats the failure as no companies
  ASSERT_EQ(events->events().size(), 1u);
  EXPECT_EQ(events->events()[0].payload_json, R"({"source":"tray"})");
  EXPECT_EQ(b.call("get_setting", {{"key", "last_sync_at"}}).json, "null");
}

// The tray's synchronisation waits for a restore or a wipe to end, as background passes do.
TEST(ManualSyncTest, TheTraySyncWaitsForMaintenance) {
  testing::Backend b;
  FakeCompanies fake;
  fake.ids = {"c1"};
  fake.authorised = {"c1"};
  fake.install(b.app());
  std::atomic<bool> done{false};
  std::thread tray;
  {
    auto job = b.app().maintenance().begin(0);
    ASSERT_TRUE(job);
    tray = std::thread([&] {
      run_tray_sync(b.app());
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(fake.calls.empty());
  }
  tray.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"poll c1", "spv c1"}));
}

}  // namespace
}  // namespace tovanel
