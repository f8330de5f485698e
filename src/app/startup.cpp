#include "app/startup.hpp"

#include <string>
#include <vector>

#include "commands/backup/files.hpp"
#include "core/log.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"

namespace tovanel {

void run_startup_tasks(const std::shared_ptr<App>& app) {
  const AppState* state = app->state();
  if (state == nullptr) return;
  const StartupServices& services = app->startup();

  // What an interrupted restore replaced, removed in the background.
  if (const auto& pool = state->pool_handle()) {
    try {
      backup::remove_restore_leftovers(pool->connection_options().file,
                                       resolve_archive_dir(*state));
    } catch (const std::exception& e) {
      log::warn(log::kTargetLib, "Restore leftovers not removed", {{"err", e.what()}});
    }
  }

  std::vector<std::string> companies;
  bool listed = true;
  try {
    companies = app->sync().fetch_company_ids(*state);
  } catch (const std::exception&) {
    listed = false;
  }
  if (listed) {
    for (const auto& company : companies) {
      try {
        std::uint64_t recovered = services.recover_incomplete_transfers(*state, company);
        if (recovered > 0) {
          log::warn(log::kTargetLib, "Recovered incomplete stock transfers at startup",
                    {{"company", company}, {"recovered", std::to_string(recovered)}});
        }
      } catch (const AppError& e) {
        log::warn(log::kTargetLib, "Stock-transfer recovery failed",
                  {{"err", e.display_text()}, {"company", company}});
      } catch (const std::exception& e) {
        log::warn(log::kTargetLib, "Stock-transfer recovery failed",
                  {{"err", e.what()}, {"company", company}});
      }
    }
  }

  for (auto task : kBackgroundTasks) services.spawn_supervised(task, app);
  services.spawn_startup_recovery(app);
}

}  // namespace tovanel
