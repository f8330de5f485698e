#include "anaf/token_guard.hpp"

#include <fmt/format.h>

#include "anaf/client.hpp"
#include "anaf/oauth.hpp"

namespace tovanel::anaf {
namespace {

constexpr const char* kLogInFirst = "Autentificați-vă la ANAF mai întâi.";

// Refreshes with the stored refresh token and stores the answer; the new access token.
Outcome<std::string> refresh_and_store(db::Pool& pool, CredentialStore& store,
                                       const std::string& company_id, const TokenBundle& bundle,
                                       const char* store_failure) {
  const OAuthConfig config = load_oauth_config(pool, store);
  auto fresh = refresh_access_token(bundle.refresh_token, config.client_id, config.client_secret,
                                    config.token_url);
  if (!fresh) return Failure{fresh.error()};
  if (auto saved = save_company_token(store, company_id, *fresh); !saved)
    return Failure{fmt::format(fmt::runtime(store_failure), saved.error())};
  return fresh->access_token;
}

}  // namespace

bool token_is_valid(const TokenBundle& bundle, std::int64_t now) {
  return bundle.expires_at > now + kTokenMarginSeconds;
}

Outcome<std::string> require_anaf_token(db::Pool& pool, std::mutex& refresh_lock,
                                        CredentialStore& store, const std::string& company_id) {
  const auto clock = anaf_clock();
  auto bundle = load_company_token(store, company_id);
  if (!bundle) return Failure{kLogInFirst};
  if (token_is_valid(*bundle, clock->now_unix())) return bundle->access_token;

  std::lock_guard lock(refresh_lock);
  bundle = load_company_token(store, company_id);
  if (!bundle) return Failure{kLogInFirst};
  if (token_is_valid(*bundle, clock->now_unix())) return bundle->access_token;
  return refresh_and_store(pool, store, company_id, *bundle, "{}");
}

Outcome<std::string> ensure_company_token(db::Pool& pool, std::mutex& refresh_lock,
                                          CredentialStore& store, const std::string& company_id,
                                          const std::optional<std::string>& refused_token) {
  std::lock_guard lock(refresh_lock);
  auto bundle = load_company_token(store, company_id);
  if (!bundle) return Failure{fmt::format("Nu există token pentru compania {}", company_id)};
  if (refused_token) {
    if (bundle->access_token != *refused_token) return bundle->access_token;
  } else if (token_is_valid(*bundle, anaf_clock()->now_unix())) {
    return bundle->access_token;
  }
  return refresh_and_store(pool, store, company_id, *bundle, "Keychain save eșuat: {}");
}

}  // namespace tovanel::anaf
