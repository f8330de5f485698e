#pragma once
// The background passes that follow the tax authority: the verdicts of submitted invoices
// (every 900 s) and the daily renewal of tokens about to expire. The per-company work is
// the tax authority client's, reached through the app's synchronisation services; these
// passes walk the companies, isolate one company's failure from the next and log.

#include "state/app.hpp"

namespace tovanel::background {

// One pass of poll_submitted_invoices: the reconciliation of ambiguous uploads, then the
// status poll of every active company with a stored token, then the "background_task_run"
// audit row. A missing state or an unreadable company list fails the pass (logged, no
// audit row); it never throws for them.
void run_status_poll_pass(App& app);

// One pass of refresh_expiring_tokens: every active company, in legal-name order.
void run_token_renewal(App& app);

}  // namespace tovanel::background
