#include "commands/anaf/polling.hpp"

#include <mutex>

#include <fmt/format.h>

#include "anaf/client.hpp"
#include "anaf/errors.hpp"
#include "anaf/oauth.hpp"
#include "anaf/signed_archive.hpp"
#include "anaf/status.hpp"
#include "anaf/token_guard.hpp"
#include "anaf/token_store.hpp"
#include "commands/anaf/efactura.hpp"
#include "core/log.hpp"
#include "db/audit.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/marks.hpp"
#include "db/invoices/submission.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "state/notify.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kAnafPollingTargetPoll = "zelvoran_desktop_lib::background::poll";
constexpr std::string_view kAnafPollingTargetRenewal = "zelvoran_desktop_lib::background::recovery";

constexpr std::size_t kReasonInNotice = 80;

void tell_window(App& app, const std::string& invoice_id, std::string_view status) {
  try {
    const util::Json payload = {{"invoiceId", invoice_id}, {"newStatus", status}};
    app.events().emit("invoice_status_changed", payload.dump());
  } catch (const std::exception&) {
    // The verdict is stored; a window that missed it reads it on its next load.
  }
}

void apply_validated(App& app, const anaf::AnafClient& client, const std::string& token,
                     const db::Invoice& invoice, const anaf::StatusResponse& status, bool notify,
                     db::Pool& pool) {
  try {
    db::mark_validated(pool, invoice.id, invoice.company_id, status.index_incarcare);
  } catch (const std::exception& e) {
    log::error(kAnafPollingTargetPoll, "Failed to persist VALIDATED status after ANAF confirmation",
               {{"invoice_id", invoice.id}, {"error", std::string(e.what())}});
  }
  if (auto archive = anaf::store_signed_archive(client, token, invoice.full_number,
                                                invoice.xml_path, status.index_incarcare)) {
    try {
      db::set_invoice_signature_path(pool, invoice.id, *archive);
    } catch (const std::exception& e) {
      log::warn(kAnafPollingTargetPoll, "Failed to record the signed archive's path",
                {{"invoice_id", invoice.id}, {"error", std::string(e.what())}});
    }
  }
  if (!notify) return;
  show_os_notification(app, "validated", "✓ Factură validată",
                       fmt::format("Factura {} a fost validată de ANAF.", invoice.full_number));
  tell_window(app, invoice.id, "VALIDATED");
}

void apply_rejected(App& app, const AppState& state, const db::Invoice& invoice,
                    const anaf::StatusResponse& status, bool notify, db::Pool& pool) {
  std::optional<std::string> reason;
  if (const auto& detail = status.descriere ? status.descriere : status.erori)
    reason = anaf::describe_anaf_errors(*detail);
  if (notify) {
    const std::string shown =
        reason ? util::truncate_code_points(*reason, kReasonInNotice) : "Verificați detaliile";
    show_os_notification(app, "rejected", "✗ Factură respinsă",
                         fmt::format("Factura {} a fost respinsă: {}", invoice.full_number, shown));
    tell_window(app, invoice.id, "REJECTED");
  }
  try {
    db::mark_rejected(pool, invoice.id, invoice.company_id, reason, std::nullopt);
  } catch (const std::exception& e) {
    log::error(kAnafPollingTargetPoll, "Failed to persist REJECTED status after ANAF rejection",
               {{"invoice_id", invoice.id}, {"error", std::string(e.what())}});
    return;
  }
  store_rejection_notice(app, state, invoice, reason);
}

}  // namespace

std::uint32_t poll_submitted_for_company(App& app, const AppState& state,
                                         const std::string& company_id, bool notify) {
  db::Pool& pool = state.pool();
  CredentialStore& store = app.credentials();
  if (!anaf::load_company_token(store, company_id)) return 0;
  auto first = anaf::require_anaf_token(pool, state.token_refresh_lock(), store, company_id);
  if (!first) throw AppError::other(first.error());
  std::string token = std::move(*first);

  bool test = false;
  try {
    test = db::get_setting_bool(pool, "use_anaf_test_env", false);
  } catch (const std::exception&) {
    test = false;
  }
  const anaf::AnafClient client = anaf::anaf_base_url(test);

  std::vector<db::Invoice> invoices;
  try {
    invoices = db::list_invoices_awaiting_verdict(pool, company_id);
  } catch (const AppError& e) {
    log::error(kAnafPollingTargetPoll, "Failed to list submitted invoices",
               {{"company_id", company_id}, {"error", e.display_text()}});
    throw;
  }

  std::uint32_t asked = 0;
  for (const db::Invoice& invoice : invoices) {
    if (!invoice.anaf_upload_id) continue;
    ++asked;
    auto answer = anaf::check_upload_status(client, token, *invoice.anaf_upload_id);
    if (!answer && answer.error() == anaf::kUnauthorized) {
      log::info(kAnafPollingTargetPoll, "ANAF 401 — reîmprospătăm token și reîncercăm",
                {{"company_id", company_id}});
      auto renewed =
          anaf::ensure_company_token(pool, state.token_refresh_lock(), store, company_id, token);
      if (renewed) {
        token = std::move(*renewed);
        answer = anaf::check_upload_status(client, token, *invoice.anaf_upload_id);
      }
    }
    if (!answer) continue;  // asked again next pass
    const anaf::StatusResponse& status = *answer;
    if (status.stare == "ok") {
      apply_validated(app, client, token, invoice, status, notify, pool);
    } else if (status.stare == "nok" || status.stare.find("erori") != std::string::npos) {
      apply_rejected(app, state, invoice, status, notify, pool);
    }
  }
  return asked;
}

void renew_company_token_if_due(App& app, const AppState& state, const std::string& company_id,
                                const std::string& legal_name) {
  CredentialStore& store = app.credentials();
  const auto clock = anaf::anaf_clock();
  const auto due = [&](const anaf::TokenBundle& bundle) {
    return bundle.expires_at <= clock->now_unix() + kRenewalWindowSeconds;
  };
  const auto bundle = anaf::load_company_token(store, company_id);
  if (!bundle || !due(*bundle)) return;
  log::info(kAnafPollingTargetRenewal, "Reîmprospătăm token OAuth2", {{"company_id", company_id}});

  std::lock_guard lock(state.token_refresh_lock());
  const auto current = anaf::load_company_token(store, company_id);
  if (!current) return;
  if (!due(*current)) {
    log::debug(kAnafPollingTargetRenewal, "Token already refreshed by another task — skipping",
               {{"company_id", company_id}});
    return;
  }
  const anaf::OAuthConfig config = anaf::load_oauth_config(state.pool(), store);
  auto renewed = anaf::refresh_access_token(current->refresh_token, config.client_id,
                                            config.client_secret, config.token_url);
  if (!renewed) {
    log::warn(kAnafPollingTargetRenewal,
              fmt::format("Refresh token eșuat pentru compania {} ({}): {}", legal_name, company_id,
                          renewed.error()));
    show_os_notification(app, "general", fmt::format("Re-autorizare necesară: {}", legal_name),
                         "Token-ul ANAF a expirat și nu a putut fi reîmprospătat automat. "
                         "Mergeți la Setări → Certificate.");
    return;
  }
  if (auto saved = anaf::save_company_token(store, company_id, *renewed); !saved) {
    log::warn(kAnafPollingTargetRenewal,
              fmt::format("Nu s-a putut salva token reîmprospătat pentru {}: {}", company_id,
                          saved.error()));
    return;
  }
  log::info(kAnafPollingTargetRenewal,
            fmt::format("Token reîmprospătat pentru compania {}", legal_name));
  try {
    db::write_audit_log(state.pool(), "token_refreshed", "company", company_id, std::nullopt,
                        std::string(R"({"source":"background"})"));
  } catch (const std::exception&) {
    // The renewal stands without its audit entry.
  }
}

void install_anaf_services(App& app) {
  App* const self = &app;  // the services live inside the app
  SyncServices& sync = app.sync_services();
  sync.has_company_token = [self](const AppState&, const std::string& company_id) {
    return anaf::load_company_token(self->credentials(), company_id).has_value();
  };
  sync.poll_submitted_for_company = [self](const AppState& state, const std::string& company_id) {
    return poll_submitted_for_company(*self, state, company_id, false);
  };
  sync.poll_submitted_with_notices = [](App& app, const AppState& state,
                                        const std::string& company_id) {
    return poll_submitted_for_company(app, state, company_id, true);
  };
  sync.renew_company_token = renew_company_token_if_due;
  sync.submit_invoice = [](App& app, const std::string& company_id, const std::string& invoice_id,
                           bool test) -> std::string {
    const AppState* state = app.state();
    if (state == nullptr) throw AppError::other("AppState not available");
    return submit_invoice_to_anaf(app, *state, company_id, invoice_id, test);
  };
}

}  // namespace tovanel
