#pragma once
// The tax authority's side of the background work: the verdicts of submitted invoices,
// the daily renewal of tokens that are about to expire, and the services through which
// the background tasks, the manual and the tray synchronisation reach them.
//
//   install_anaf_services(app);   // once, before the background tasks start

#include <cstdint>
#include <string>

#include "state/app.hpp"

namespace tovanel {

// Tokens that expire within this many seconds are renewed by the daily task, so a token
// never runs out between two of its runs.
inline constexpr std::int64_t kRenewalWindowSeconds = 86'400;

// Asks the verdict of each of the company's uploads that await one and applies it
// (VALIDATED with its signed archive, or REJECTED). With `notify` every verdict is also
// shown on the desktop and sent to the window as invoice_status_changed. Answers how many
// invoices were asked; 0 without a stored token. Throws AppError (Other) when the token
// cannot be renewed or stored, Database when the invoices cannot be listed. One invoice's
// failed request never stops the pass.
std::uint32_t poll_submitted_for_company(App& app, const AppState& state,
                                         const std::string& company_id, bool notify);

// The daily renewal for one company: when its token expires within kRenewalWindowSeconds,
// renews it under the token-refresh lock (unless another caller did meanwhile), stores it
// and records "token_refreshed" in the audit log; a refused renewal tells the user on the
// desktop to authorise again. Never throws for the authority's or the store's failures.
void renew_company_token_if_due(App& app, const AppState& state, const std::string& company_id,
                                const std::string& legal_name);

// Fills the app's synchronisation services with the real ones of the tax authority client.
void install_anaf_services(App& app);

}  // namespace tovanel
