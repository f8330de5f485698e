// The start-up hands the eight tasks and the one-shot reconciliation of uncertain uploads
// to the supervisor; stopping it ends them all.

#include "app/background.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "background/tasks.hpp"
#include "support/migrated_db.hpp"

namespace tovanel {
namespace {

TEST(Background, StartupStartsEveryTaskOfTheTableAndStopEndsThem) {
  std::vector<std::string> names;
  for (const auto& task : background::background_tasks()) names.push_back(task.name);
  EXPECT_EQ(names, std::vector<std::string>(kBackgroundTasks.begin(), kBackgroundTasks.end()));

  testing::MigratedDb db;
  auto app = std::make_shared<App>();
  app->manage(AppState(db.pool));
  background::Supervisor supervisor(app);
  install_background(*app, supervisor);
  run_startup_tasks(app);
  // The eight tasks and the upload reconciliation; the re-read of received invoices, the
  // register's search rows and the overview's figures, with nothing to read or write, may
  // have ended already.
  EXPECT_GE(supervisor.running(), 9u);
  EXPECT_LE(supervisor.running(), 12u);

  const auto before = std::chrono::steady_clock::now();
  supervisor.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(supervisor.running(), 0u);
}

}  // namespace
}  // namespace tovanel
