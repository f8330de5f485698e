#include "app/startup.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "support/test_env.hpp"

namespace tovanel {
namespace {

struct StartupFixture {
  // The start-up repairs the data folder; a folder of the test's own keeps it from the user's,
  // and from another test program holding that one at the same moment (it would log).
  testing::TempDir data;
  testing::ScopedEnv data_home{"XDG_DATA_HOME", data.path().string()};
  std::shared_ptr<App> app = std::make_shared<App>();
  std::shared_ptr<log::MemorySink> sink = std::make_shared<log::MemorySink>();
  std::vector<std::string> companies;
  bool fail_list = false;
  std::map<std::string, int> outcome;  // recovered count, or -1 to fail
  std::vector<std::string> calls;

  StartupFixture() {
    app->manage(AppState(nullptr));
    log::install(log::Filter::default_filter(), {sink});
    app->sync_services().fetch_company_ids = [this](const AppState&) {
      if (fail_list) throw AppError::database("no such table");
      return companies;
    };
    auto& s = app->startup_services();
    s.recover_incomplete_transfers = [this](const AppState&,
                                            const std::string& id) -> std::uint64_t {
      calls.push_back("recover " + id);
      if (outcome[id] < 0) throw AppError::validation("transfer stricat");
      return static_cast<std::uint64_t>(outcome[id]);
    };
    s.spawn_supervised = [this](std::string_view task, const std::shared_ptr<App>&) {
      calls.push_back("spawn " + std::string(task));
    };
    s.spawn_startup_recovery = [this](const std::shared_ptr<App>&) {
      calls.push_back("reconcile");
    };
  }
  ~StartupFixture() { log::install(log::Filter::default_filter(), {}); }

  std::vector<std::string> spawned() const {
    std::vector<std::string> out;
    for (auto t : kBackgroundTasks) out.push_back("spawn " + std::string(t));
    out.push_back("reconcile");
    return out;
  }
};

TEST(StartupTest, NoCompaniesOrAFailingListStillStartsEveryTask) {
  for (bool fail : {false, true}) {
    StartupFixture f;
    f.fail_list = fail;
    f.companies = {};
    run_startup_tasks(f.app);
    EXPECT_EQ(f.calls, f.spawned());
    EXPECT_TRUE(f.sink->records().empty());
  }
}

TEST(StartupTest, EachCompanyIsRepairedInOrderAndFailuresAreLogged) {
  StartupFixture f;
  f.companies = {"c1", "c2", "c3"};
  f.outcome = {{"c1", -1}, {"c2", 0}, {"c3", 4}};
  run_startup_tasks(f.app);
  std::vector<std::string> expected = {"recover c1", "recover c2", "recover c3"};
  auto spawned = f.spawned();
  expected.insert(expected.end(), spawned.begin(), spawned.end());
  EXPECT_EQ(f.calls, expected);

  auto records = f.sink->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, log::Level::Warn);
  EXPECT_EQ(records[0].target, "zelvoran_desktop_lib");
  EXPECT_EQ(records[0].message, "Stock-transfer recovery failed");
  EXPECT_EQ(records[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                   {"err", "Date invalide: transfer stricat"}, {"company", "c1"}}));
  EXPECT_EQ(records[1].message, "Recovered incomplete stock transfers at startup");
  EXPECT_EQ(records[1].fields, (std::vector<std::pair<std::string, std::string>>{
                                   {"company", "c3"}, {"recovered", "4"}}));
}

TEST(StartupTest, NothingRunsWithoutState) {
  StartupFixture f;
  auto bare = std::make_shared<App>();
  bare->startup_services() = f.app->startup_services();
  run_startup_tasks(bare);
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
}  // namespace tovanel
