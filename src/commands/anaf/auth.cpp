#include "commands/anaf/auth.hpp"

#include <nlohmann/json.hpp>

#include "anaf/client.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_guard.hpp"
#include "anaf/token_store.hpp"
#include "db/anaf/certificates.hpp"
#include "db/companies/companies.hpp"
#include "error/app_error.hpp"

namespace tovanel {
namespace {

struct AnafAuthCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(AnafAuthCompanyArgs, company_id)

struct SecretArgs {
  std::string secret;
};
TOVANEL_JSON_RECORD(SecretArgs, secret)

struct CertificateView {
  std::string id;
  std::string company_id;
  std::string keychain_ref;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
  std::int64_t refreshable_until = 0;
  bool is_active = true;
  std::optional<std::int64_t> last_refreshed_at;
  std::optional<std::int64_t> last_used_at;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};
TOVANEL_JSON_RECORD(CertificateView, id, company_id, keychain_ref, issued_at, expires_at,
                    refreshable_until, is_active, last_refreshed_at, last_used_at, created_at,
                    updated_at)

// The authority keeps a refresh token usable for a year after the authorisation.
constexpr std::int64_t kRefreshTokenLifetimeSeconds = 365LL * 24 * 60 * 60;

// The browser flow, the store, and the company's record of it: the authorisation row the
// company page lists and its SPV flag. The flow's failure is a Validation error.
void authorise(const AppState& state, App& app, const std::string& company_id) {
  db::fetch_company(state.pool(), company_id);
  const anaf::OAuthConfig config = anaf::load_oauth_config(state.pool(), app.credentials());
  auto bundle = anaf::run_oauth_authorization(config, app.opener());
  if (!bundle) throw AppError::validation(bundle.error());
  if (auto saved = anaf::save_company_token(app.credentials(), company_id, *bundle); !saved)
    throw AppError::other(saved.error());
  const std::int64_t now = anaf::anaf_clock()->now_unix();
  const std::string keychain_ref = std::string(anaf::kTokenService) + "/" + company_id;
  db::record_certificate(state.pool(), company_id, keychain_ref, now, bundle->expires_at,
                         now + kRefreshTokenLifetimeSeconds);
  db::enable_company_spv(state.pool(), company_id);
}

bool anaf_authorize(const AppState& state, App& app, const AnafAuthCompanyArgs& args) {
  authorise(state, app, args.company_id);
  try {
    app.events().emit("oauth_completed",
                      nlohmann::json{{"companyId", args.company_id}, {"success", true}}.dump());
  } catch (const std::exception&) {
    // The tokens are stored; a window that missed the event still gets the answer.
  }
  return true;
}

bool anaf_refresh_certificate(const AppState& state, App& app, const AnafAuthCompanyArgs& args) {
  authorise(state, app, args.company_id);
  return true;
}

bool anaf_is_authenticated(App& app, const AnafAuthCompanyArgs& args) {
  const auto bundle = anaf::load_company_token(app.credentials(), args.company_id);
  return bundle && anaf::token_is_valid(*bundle, anaf::anaf_clock()->now_unix());
}

void anaf_revoke_certificate(const AppState& state, App& app, const AnafAuthCompanyArgs& args) {
  db::fetch_company(state.pool(), args.company_id);
  anaf::delete_company_token(app.credentials(), args.company_id);
  db::deactivate_certificates(state.pool(), args.company_id);
  db::disable_company_spv(state.pool(), args.company_id);
}

void anaf_logout(const AppState& state, App& app, const AnafAuthCompanyArgs& args) {
  db::fetch_company(state.pool(), args.company_id);  // NotFound for a company that is not there
  if (const auto bundle = anaf::load_company_token(app.credentials(), args.company_id)) {
    anaf::revoke_tokens(anaf::load_oauth_config(state.pool(), app.credentials()), *bundle);
  }
  anaf::delete_company_token(app.credentials(), args.company_id);
  // Without its tokens the company is no longer connected: its page says so too.
  db::deactivate_certificates(state.pool(), args.company_id);
  db::disable_company_spv(state.pool(), args.company_id);
}

std::vector<CertificateView> anaf_get_certificates(const AppState& state,
                                                   const AnafAuthCompanyArgs& args) {
  std::vector<CertificateView> out;
  for (auto& c : db::list_certificates(state.pool(), args.company_id)) {
    out.push_back({std::move(c.id), std::move(c.company_id), std::move(c.keychain_ref), c.issued_at,
                   c.expires_at, c.refreshable_until, c.is_active, c.last_refreshed_at,
                   c.last_used_at, c.created_at, c.updated_at});
  }
  return out;
}

void anaf_set_oauth_client_secret(App& app, const SecretArgs& args) {
  anaf::set_oauth_client_secret(app.credentials(), args.secret);
}

bool anaf_has_oauth_client_secret(App& app) {
  return anaf::load_oauth_client_secret(app.credentials()).has_value();
}

}  // namespace

void register_anaf_auth_commands(CommandRegistry& registry) {
  registry.add("anaf_authorize", anaf_authorize);
  registry.add("anaf_refresh_certificate", anaf_refresh_certificate);
  registry.add("anaf_is_authenticated", anaf_is_authenticated);
  registry.add("anaf_revoke_certificate", anaf_revoke_certificate);
  registry.add("anaf_logout", anaf_logout);
  registry.add("anaf_get_certificates", anaf_get_certificates);
  registry.add("anaf_set_oauth_client_secret", anaf_set_oauth_client_secret);
  registry.add("anaf_has_oauth_client_secret", anaf_has_oauth_client_secret);
}

}  // namespace tovanel
