#pragma once
// The steps that finish start-up once the application state is managed: hand what an
// interrupted restore left to the background removal, repair the stock transfers a
// previous run left half done (company by company, before the window is usable), start
// the supervised background tasks, start the upload reconciliation.

#include <array>
#include <memory>
#include <string_view>

#include "state/app.hpp"

namespace tovanel {

// In the order they are started.
inline constexpr std::array<std::string_view, 8> kBackgroundTasks = {
    "poll_submitted_invoices", "sync_spv_messages",     "check_certificate_expiry",
    "cleanup_audit_log",       "archive_check",         "refresh_expiring_tokens",
    "generate_recurring",      "check_contract_expiry",
};

// Runs the three steps with the app's sync (company list) and start-up services. Does
// nothing when no state is managed. A failing company list skips the repair silently; a
// failing company is logged at WARN and the next one is processed.
void run_startup_tasks(const std::shared_ptr<App>& app);

}  // namespace tovanel
