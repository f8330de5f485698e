#pragma once
// The system commands: application information and database path, autostart, the archive
// folder, the activity log and its CSV export, and the manual synchronisation.

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_system_commands(CommandRegistry& registry);

// One failed step of one company in a synchronisation.
struct SyncFailure {
  std::string company_id;
  std::string step;     // "statusPoll" or "received"
  std::string message;  // what the user may see of the error
};

// The answer of manual_sync and the payload of its sync_completed event. `failures` lists
// every step that failed; when companies were tried and none of them got through either
// step, nothing was synchronised: `updated_at` then keeps the previous last_sync_at (0 when
// there is none) and last_sync_at is not moved.
struct SyncSummary {
  std::uint32_t status_polls = 0;
  std::uint32_t new_received = 0;
  std::int64_t updated_at = 0;
  std::vector<SyncFailure> failures;
};

// manual_sync's procedure. Throws the companies query's AppError (then nothing is stored
// or emitted).
SyncSummary run_manual_sync(const App& app, const AppState& state);

// The tray's synchronisation: the same per-company steps with no counters and no stored
// time, then sync_completed with {"source":"tray"}. Does nothing without application state;
// a failing company list counts as empty.
void run_tray_sync(const App& app);

}  // namespace tovanel
