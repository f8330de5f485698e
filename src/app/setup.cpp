#include "app/setup.hpp"

#include "app/startup.hpp"
#include "core/log.hpp"
#include "db/pool/migrate.hpp"
#include "error/app_error.hpp"

namespace tovanel {

void init_database(const std::shared_ptr<App>& app) {
  std::shared_ptr<db::Pool> pool;
  try {
    pool = db::init_pool();
  } catch (const AppError& e) {
    log::error(log::kTargetLib, "Failed to initialize SQLite pool", {{"err", e.display_text()}});
    return;
  } catch (const std::exception& e) {
    log::error(log::kTargetLib, "Failed to initialize SQLite pool", {{"err", e.what()}});
    return;
  }
  app->manage(AppState(std::move(pool)));
  run_startup_tasks(app);
}

}  // namespace tovanel
