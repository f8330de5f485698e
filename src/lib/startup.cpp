#include "lib/startup.hpp"

#include "db/pool/migrate.hpp"
#include "error/app_error.hpp"
#include "lib/log.hpp"

namespace tovanel {

StartupTasks StartupTasks::defaults() {
  StartupTasks t;
  t.fetch_company_ids = SyncServices::defaults().fetch_company_ids;
  t.recover_incomplete_transfers = [](const AppState&, const std::string&) -> std::uint32_t {
    return 0;
  };
  t.spawn_supervised = [](std::string_view, std::shared_ptr<App>) {};
  t.spawn_startup_recovery = [](std::shared_ptr<App>) {};
  return t;
}

void run_startup_tasks(const std::shared_ptr<App>& app, const StartupTasks& tasks) {
  const AppState* state = app->state();
  if (!state) return;
  std::vector<std::string> companies;
  bool listed = true;
  try {
    companies = tasks.fetch_company_ids(*state);
  } catch (const std::exception&) {
    listed = false;  // no recovery and no log line; start-up goes on
  }
  if (listed) {
    for (const auto& company : companies) {
      try {
        std::uint32_t recovered = tasks.recover_incomplete_transfers(*state, company);
        if (recovered > 0)
          log::warn(log::kTargetLib, "Recovered incomplete stock transfers at startup",
                    {{"company", company}, {"recovered", std::to_string(recovered)}});
      } catch (const std::exception& e) {
        log::warn(log::kTargetLib, "Stock-transfer recovery failed",
                  {{"err", e.what()}, {"company", company}});
      }
    }
  }
  for (auto name : kBackgroundTasks) tasks.spawn_supervised(name, app);
  tasks.spawn_startup_recovery(app);
}

void run_startup_tasks(const std::shared_ptr<App>& app) {
  const StartupServices& services = app->startup();
  StartupTasks tasks;
  tasks.fetch_company_ids = app->sync().fetch_company_ids;
  tasks.recover_incomplete_transfers = [&services](const AppState& s, const std::string& c) {
    return static_cast<std::uint32_t>(services.recover_incomplete_transfers(s, c));
  };
  tasks.spawn_supervised = services.spawn_supervised;
  tasks.spawn_startup_recovery = services.spawn_startup_recovery;
  run_startup_tasks(app, tasks);
}

void init_database(const std::shared_ptr<App>& app, const StartupTasks& tasks) {
  std::shared_ptr<db::Pool> pool;
  try {
    pool = db::init_pool();
  } catch (const std::exception& e) {
    log::error(log::kTargetLib, "Failed to initialize SQLite pool", {{"err", e.what()}});
    return;
  }
  app->manage(AppState(std::move(pool)));
  run_startup_tasks(app, tasks);
}

}  // namespace tovanel
