#pragma once
// The steps that finish start-up once the application state is managed, the first two under
// the maintenance share: recover what interrupted work left (below), repair the stock transfers a
// previous run left half done (company by company, before the window is usable), start
// the supervised background tasks, start the upload reconciliation and the kept documents'
// upkeep after an upgrade (paths made relative, below; the re-read of the received invoices
// it listed, commands/payments/received_reread.hpp), which run after the window answers.

#include <array>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "state/app.hpp"

namespace tovanel {

// In the order they are started.
inline constexpr std::array<std::string_view, 8> kBackgroundTasks = {
    "poll_submitted_invoices", "sync_spv_messages",     "check_certificate_expiry",
    "cleanup_audit_log",       "archive_check",         "refresh_expiring_tokens",
    "generate_recurring",      "check_contract_expiry",
};

// What a crash left, before anything else: a restore's swap finished or undone and its
// scratch folders handed to the background removal, the month locks of declaration exports
// that never finished released (their staged files removed), stale backup snapshots and
// document previews removed. Only while this process holds the books' folder
// (core/folder_lock.hpp): another process's work in progress is left alone. Failures are
// logged at WARN.
void recover_interrupted_work(const AppState& state);

// Rewrites the kept documents' paths that builds before this one stored absolute, batch by
// batch under a share of the maintenance lock (db/pool/kept_paths.hpp), until done or a
// stop is asked; a failure is logged at WARN and the next start goes on.
void relativize_kept_paths_in_background(App& app, std::stop_token stop);

// Told by the start what it is doing, for the window: the step under way (a code the page
// names in the user's language) and its share done (0 to 100). Runs on the starting thread.
using StartupReporter = std::function<void(std::string step, int percent)>;

inline constexpr const char* kStepRecovery = "recovery";
inline constexpr const char* kStepStockTransfers = "stock_transfers";

// Runs the three steps with the app's sync (company list) and start-up services. Does
// nothing when no state is managed. A failing company list skips the repair silently; a
// failing company is logged at WARN and the next one is processed.
void run_startup_tasks(const std::shared_ptr<App>& app, const StartupReporter& report = {});

}  // namespace tovanel
