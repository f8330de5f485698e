#include "app/startup.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/declarations/preview_pages.hpp"
#include "commands/reports/backup/files.hpp"
#include "core/folder_lock.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/declarations/filings.hpp"
#include "db/pool/kept_paths.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"

namespace tovanel {
void recover_interrupted_work(const AppState& state) {
  // Another process's work in progress looks just like leftovers: only the process that
  // holds the books' folder repairs them.
  std::filesystem::path folder;
  try {
    folder = state.pool_handle() ? state.pool_handle()->connection_options().file.parent_path()
                                 : app_data_dir();
  } catch (const std::exception& e) {
    log::warn(log::kTargetLib, "Interrupted work not repaired", {{"err", e.what()}});
    return;
  }
  if (hold_data_folder(folder) != FolderLock::Held) {
    log::warn(log::kTargetLib, "Interrupted work not repaired: the data folder is in use",
              {{"path", folder.string()}});
    return;
  }
  if (const auto& pool = state.pool_handle()) {
    try {
      remove_restore_leftovers(pool->connection_options().file, resolve_archive_dir(state));
    } catch (const std::exception& e) {
      log::warn(log::kTargetLib, "Restore leftovers not removed", {{"err", e.what()}});
    }
    try {
      db::settle_interrupted_exports(*pool);
    } catch (const std::exception& e) {
      log::warn(log::kTargetLib, "Declaration export locks not released", {{"err", e.what()}});
    }
  }
  try {
    std::size_t removed = remove_stale_snapshots(app_data_dir());
    if (const auto& pool = state.pool_handle()) {
      const auto db_dir = pool->connection_options().file.parent_path();
      if (db_dir != app_data_dir()) removed += remove_stale_snapshots(db_dir);
    }
    if (removed > 0) {
      log::warn(log::kTargetLib, "Stale backup snapshots removed",
                {{"count", std::to_string(removed)}});
    }
  } catch (const std::exception& e) {
    log::warn(log::kTargetLib, "Stale backup snapshots not removed", {{"err", e.what()}});
  }
  // A preview is a whole audit file of the books: none outlives the program that made it.
  try {
    if (const std::size_t removed = remove_stale_previews(); removed > 0) {
      log::warn(log::kTargetLib, "Stale previews removed", {{"count", std::to_string(removed)}});
    }
  } catch (const std::exception& e) {
    log::warn(log::kTargetLib, "Stale previews not removed", {{"err", e.what()}});
  }
}

void relativize_kept_paths_in_background(App& app, std::stop_token stop) {
  db::KeptPathCursor cursor;
  std::size_t changed = 0;
  try {
    const std::filesystem::path data_dir = app_data_dir();
    for (bool more = true; more && !stop.stop_requested();) {
      const auto hold = app.maintenance().hold();
      const AppState* state = app.state();
      if (state == nullptr) break;
      more = db::relativize_kept_paths_batch(state->pool(), data_dir, cursor, changed);
    }
  } catch (const std::exception& e) {
    log::warn(log::kTargetLib, "Document paths not made relative; the next start goes on",
              {{"err", e.what()}, {"rows", std::to_string(changed)}});
    return;
  }
  if (changed > 0) {
    log::info(log::kTargetLib, "Document paths stored relative to the data folder",
              {{"rows", std::to_string(changed)}});
  }
}

namespace {

void recover_stock_transfers(App& app, const AppState& state, const StartupReporter& report) {
  const StartupServices& services = app.startup();
  std::vector<std::string> companies;
  bool listed = true;
  try {
    companies = app.sync().fetch_company_ids(state);
  } catch (const std::exception&) {
    listed = false;
  }
  if (listed) {
    for (std::size_t i = 0; i < companies.size(); ++i) {
      const auto& company = companies[i];
      if (report) report(kStepStockTransfers, static_cast<int>(i * 100 / companies.size()));
      try {
        std::uint64_t recovered = services.recover_incomplete_transfers(state, company);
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
}

}  // namespace

void run_startup_tasks(const std::shared_ptr<App>& app, const StartupReporter& report) {
  const AppState* state = app->state();
  if (state == nullptr) return;
  const StartupServices& services = app->startup();

  // What an interrupted restore, backup or declaration export left, and the half-done
  // stock transfers: repaired under the maintenance share, so that none of it runs during a
  // restore or a wipe.
  {
    const auto hold = app->maintenance().hold();
    if (report) report(kStepRecovery, 0);
    recover_interrupted_work(*state);
    recover_stock_transfers(*app, *state, report);
  }
  for (auto task : kBackgroundTasks) services.spawn_supervised(task, app);
  services.spawn_startup_recovery(app);
}

}  // namespace tovanel
