#pragma once
// The company's messages at the tax authority: the SPV inbox listing (every kind of
// message, nothing stored) and the synchronisation of received e-invoices.
//
// The synchronisation takes a message as done only once its invoice row, VAT lines and
// files are stored (or the message id is stored already). A message whose download or
// import fails stays open: the next run takes it again, its failures are counted in
// spv_import_failures, and after kSpvFailureNotice failures the user gets one notice.
// Runs may overlap for a company: a message being imported by one run is skipped by the
// other, and the stored message id keeps an invoice from being stored twice.

#include <cstdint>
#include <string>

#include "ipc/dispatcher.hpp"
#include "state/app.hpp"

namespace tovanel {

// Failures of one message after which the user is told.
inline constexpr std::int64_t kSpvFailureNotice = 3;

struct SpvSyncResult {
  std::uint32_t imported = 0;  // messages whose invoice this run stored
  std::uint32_t failed = 0;    // messages left for the next run
};

// One run for the company. Throws AppError for what ends the run before the messages
// (no token, refresh, company, listing, application-data folder); a message's failure
// never does.
SpvSyncResult sync_spv_for_company(App& app, const AppState& state, const std::string& company_id,
                                   bool test_mode);

// Installs the synchronisation and the token check into the app's sync services, for the
// daily task, manual_sync and the tray.
void install_spv_services(App& app);

void register_spv_commands(CommandRegistry& registry);

}  // namespace tovanel
