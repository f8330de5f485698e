#include "app/setup.hpp"

#include "core/log.hpp"
#include "db/pool/migrate.hpp"
#include "error/app_error.hpp"

namespace tovanel {

std::string init_database(const std::shared_ptr<App>& app, const StartupReporter& report) {
  std::shared_ptr<db::Pool> pool;
  try {
    if (report) report(kStepOpening, 0);
    db::MigrationProgress progress;
    if (report)
      progress = [&report](std::size_t done, std::size_t steps) {
        report(kStepUpgrading, static_cast<int>(done * 100 / steps));
      };
    pool = db::init_pool(progress);
  } catch (const AppError& e) {
    log::error(log::kTargetLib, "Failed to initialize SQLite pool", {{"err", e.display_text()}});
    return std::string(kStartFailed) + " " + client_error_message(e);
  } catch (const std::exception& e) {
    log::error(log::kTargetLib, "Failed to initialize SQLite pool", {{"err", e.what()}});
    return kStartFailed;
  }
  app->manage(AppState(std::move(pool)));
  run_startup_tasks(app, report);
  return {};
}

}  // namespace tovanel
