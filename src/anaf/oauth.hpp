#pragma once
// The tax authority's OAuth2 service: the client configuration (built-in values, settings
// overrides with their checks, the client secret in the credential store), the token
// endpoint (code exchange, refresh, revocation) and the authorization-code flow with PKCE
// and a loopback callback listener.
//
//   OAuthConfig config = load_oauth_config(pool, store);
//   auto bundle = run_oauth_authorization(config, opener);   // browser, callback, exchange
//   if (!bundle) show(bundle.error());                         // a Romanian text
//
// No function here logs a token or the client secret.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "anaf/http.hpp"
#include "anaf/outcome.hpp"
#include "anaf/token_store.hpp"
#include "core/platform.hpp"
#include "db/pool/pool_fwd.hpp"

namespace tovanel::anaf {

struct OAuthConfig {
  std::string client_id;
  std::string client_secret;  // empty when none is stored
  std::string redirect_uri;
  std::string authorize_url;
  std::string token_url;
  std::uint16_t callback_port = 8787;
};

inline constexpr std::string_view kBuiltinClientId = "zelvoran-desktop";
inline constexpr std::string_view kSecretService = "com.vardoni.zelvoran.oauth_secret";
inline constexpr std::string_view kSecretAccount = "global";

// The built-in values; the endpoints on the OAuth base of anaf::endpoints().
OAuthConfig default_oauth_config();
// The built-in values with the five anaf_oauth_* settings applied where they pass their
// checks, and the stored client secret. Never fails: a bad override keeps the value it
// would replace (with a WARN for the URLs), an unreadable setting or store is skipped.
OAuthConfig load_oauth_config(db::Pool& pool, CredentialStore& store);

// https and the authority's domain or one of its sub-domains, no port.
bool is_allowed_anaf_url(std::string_view url);
// http(s) to localhost, 127.0.0.1 or [::1] exactly.
bool is_loopback_redirect_uri(std::string_view uri);

// The client secret: none when no entry exists; throws AppError (Other) with the store's
// text for any other failure.
std::optional<std::string> load_oauth_client_secret(CredentialStore& store);
// Deletes the entry; whether one existed does not matter.
void delete_oauth_client_secret(CredentialStore& store);
// Stores the trimmed secret, or deletes the entry when nothing remains. Throws AppError.
void set_oauth_client_secret(CredentialStore& store, std::string_view secret);

// ---- token endpoint -----------------------------------------------------------------------

// Reads a token answer; `now` is the current Unix time for the expiry.
Outcome<TokenBundle> parse_token_response(const HttpResponse& response, std::int64_t now);

// The refresh grant (Basic client credentials, form body). Takes no lock and does not
// touch the credential store.
Outcome<TokenBundle> refresh_access_token(const std::string& refresh_token,
                                          const std::string& client_id,
                                          const std::string& client_secret,
                                          const std::string& token_url);

// Revokes the access token and the refresh token at the authority (10-second client);
// every outcome is ignored.
void revoke_tokens(const OAuthConfig& config, const TokenBundle& bundle);

// ---- authorization ------------------------------------------------------------------------

// `bytes` random bytes from the operating system as lower-case hex.
std::string random_hex(std::size_t bytes);
// base64url without padding of the SHA-256 of the verifier's text.
std::string pkce_challenge(std::string_view verifier);
// The authorize URL with its query: response_type, client_id, redirect_uri, an empty
// scope, the challenge (S256) and the state.
std::string build_authorize_url(const OAuthConfig& config, std::string_view challenge,
                                std::string_view state);

// The decoded value of one query parameter of an HTTP request line, or none.
std::optional<std::string> callback_query_param(std::string_view request_line,
                                                std::string_view name);

// The one message from the callback listener to the waiting flow.
struct CallbackChannel {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> message;  // "{code}|||{state}" or an error text
  bool closed = false;                 // the listener ended
  std::atomic<bool> stopping{false};   // the flow stopped waiting: end at the next accept
};

// Serves the callback on the bound, listening socket `listener` (owned from here on,
// closed at the end) until one callback with the expected state arrives, a read fails,
// or the flow stops waiting. Wrong paths and states are answered and the wait goes on;
// connections that send nothing or time out are closed and the wait goes on.
void serve_oauth_callback(int listener, std::shared_ptr<CallbackChannel> channel,
                          std::string expected_state);

// The whole flow: checks the client, binds 127.0.0.1:callback_port, opens the authorize
// URL with `opener`, waits up to 120 s (anaf_clock) for the callback, exchanges the code.
Outcome<TokenBundle> run_oauth_authorization(const OAuthConfig& config, Opener& opener);

}  // namespace tovanel::anaf
