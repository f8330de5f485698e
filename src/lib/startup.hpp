#pragma once
// The start-up block that the setup hook waits for: the database, the application state
// and the start-up tasks. The later subsystems plug their parts in through StartupTasks;
// until they do, the hooks do nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app.hpp"

namespace tovanel {

// The supervised background tasks, in the order they are started.
inline constexpr std::array<std::string_view, 8> kBackgroundTasks = {
    "poll_submitted_invoices", "sync_spv_messages",       "check_certificate_expiry",
    "cleanup_audit_log",       "archive_check",           "refresh_expiring_tokens",
    "generate_recurring",      "check_contract_expiry",
};

struct StartupTasks {
  // The active companies in legal-name order; may throw.
  std::function<std::vector<std::string>(const AppState&)> fetch_company_ids;
  // Repairs a company's half-done stock transfers; answers how many; may throw.
  std::function<std::uint32_t(const AppState&, const std::string& company_id)>
      recover_incomplete_transfers;
  // Starts one named background task under supervision and returns at once.
  std::function<void(std::string_view name, std::shared_ptr<App> app)> spawn_supervised;
  // Starts the one-shot reconciliation of ambiguous uploads and returns at once.
  std::function<void(std::shared_ptr<App> app)> spawn_startup_recovery;

  // The company list of the sync services; no repairs; no tasks.
  static StartupTasks defaults();
};

// Stock-transfer recovery of every company, then the background tasks and the
// reconciliation. Failures are logged and absorbed.
void run_startup_tasks(const std::shared_ptr<App>& app, const StartupTasks& tasks);
// The same with the app's own sync (company list) and start-up services.
void run_startup_tasks(const std::shared_ptr<App>& app);

// Opens and migrates the database, publishes the application state and runs the start-up
// tasks. Never fails: without a database the program runs without state, and every
// command the gate does not exempt answers "SERVICE_UNAVAILABLE".
void init_database(const std::shared_ptr<App>& app, const StartupTasks& tasks);

}  // namespace tovanel
