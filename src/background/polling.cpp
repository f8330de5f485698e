#include "background/polling.hpp"

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/audit.hpp"
#include "db/companies/companies.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kBackgroundPollingTargetPoll = "zelvoran_desktop_lib::background::poll";
constexpr std::string_view kBackgroundPollingTargetRenewal =
    "zelvoran_desktop_lib::background::recovery";

bool has_token(const App& app, const AppState& state, const std::string& company_id) {
  try {
    return app.sync().has_company_token(state, company_id);
  } catch (const std::exception&) {
    return false;  // unreadable tokens: the company is skipped
  }
}

}  // namespace

void run_status_poll_pass(App& app) {
  if (const auto& recover = app.sync().recover_ambiguous_uploads) {
    try {
      recover(app);
    } catch (const std::exception& e) {
      log::warn(kBackgroundPollingTargetPoll, fmt::format("Reconciliation error: {}", e.what()));
    }
  }
  const AppState* state = app.state();
  if (state == nullptr) {
    log::warn(kBackgroundPollingTargetPoll, "Status poll error: AppState not available");
    return;
  }
  std::vector<db::Company> companies;
  try {
    companies = db::fetch_companies(state->pool());
  } catch (const std::exception& e) {
    log::warn(kBackgroundPollingTargetPoll, fmt::format("Status poll error: {}", e.what()));
    return;
  }
  const auto& poll = app.sync().poll_submitted_with_notices;
  for (const db::Company& company : companies) {
    if (!poll || !has_token(app, *state, company.id)) continue;
    try {
      poll(app, *state, company.id);
    } catch (const std::exception& e) {
      log::warn(kBackgroundPollingTargetPoll,
                fmt::format("poll_submitted_for_company error for {}: {}", company.id, e.what()));
    }
  }
  try {
    db::write_audit_log(state->pool(), "background_task_run", "background", "poll_status",
                        std::nullopt, std::string(R"({"result":"ok"})"));
  } catch (const std::exception& e) {
    log::debug(kBackgroundPollingTargetPoll, "Failed to write audit_log entry (non-fatal)",
               {{"error", std::string(e.what())}});
  }
}

void run_token_renewal(App& app) {
  const AppState* state = app.state();
  const auto& renew = app.sync().renew_company_token;
  if (state == nullptr || !renew) return;
  std::vector<db::Company> companies;
  try {
    companies = db::fetch_companies(state->pool());
  } catch (const std::exception& e) {
    log::warn(kBackgroundPollingTargetRenewal,
              fmt::format("refresh_expiring_certificates: DB error: {}", e.what()));
    return;
  }
  for (const db::Company& company : companies) {
    try {
      renew(app, *state, company.id, company.legal_name);
    } catch (const std::exception& e) {
      // One company's unreadable store or settings never keeps the next from its renewal.
      log::warn(kBackgroundPollingTargetRenewal,
                fmt::format("Refresh token eșuat pentru compania {} ({}): {}", company.legal_name,
                            company.id, e.what()));
    }
  }
}

}  // namespace tovanel::background
