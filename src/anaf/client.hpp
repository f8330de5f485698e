#pragma once
// The tax authority's REST services: where they are, the handle every call receives, and
// the request policy the calls share (bearer token, "ANAF_UNAUTHORIZED" on 401, waits and
// retries for 429 and 5xx, failure texts).
//
//   AnafClient client = anaf_base_url(test_mode);
//   CallPolicy policy{.send_failure = "Status request eșuat: {}", ...};
//   auto answer = send_with_policy(client, request, token, policy);
//   if (!answer) return Failure{answer.error().text};   // "ANAF_UNAUTHORIZED" on 401
//
// Caller rule on "ANAF_UNAUTHORIZED": refresh once (ensure the token under the refresh
// lock, passing the refused token) and repeat the call once; the second answer is final.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anaf/clock.hpp"
#include "anaf/http.hpp"
#include "anaf/outcome.hpp"
#include "core/log.hpp"

namespace tovanel::anaf {

inline constexpr std::string_view kTargetClient = "zelvoran_desktop_lib::anaf::client";
inline constexpr std::string_view kTargetPinning = "zelvoran_desktop_lib::anaf::pinning";
inline constexpr std::string_view kTargetOauth = "zelvoran_desktop_lib::anaf::oauth";

inline constexpr std::string_view kUnauthorized = "ANAF_UNAUTHORIZED";

// Where the authority's services are. The defaults are the authority's own hosts; the
// program's environment may point them elsewhere (tests against loopback fakes):
//   TOVANEL_ANAF_API_URL    base of the REST API, before "/test" or "/prod"
//   TOVANEL_ANAF_OAUTH_URL  base of the OAuth service, before "/anaf-oauth2/v1/..."
//   TOVANEL_ANAF_CA_FILE    PEM trust anchors used instead of the system's
struct Endpoints {
  std::string api_base_url = "https://api.anaf.ro";
  std::string oauth_base_url = "https://logincert.anaf.ro";
  std::optional<std::string> ca_file;
  // Every wait and every expiry check of this subsystem reads this clock.
  std::shared_ptr<Clock> clock;  // null: the system clock
};

// The current endpoints: the installed ones with the environment's overrides applied.
Endpoints endpoints();
// Installs the endpoints (tests); the environment still overrides.
void set_endpoints(Endpoints endpoints);
// The clock of endpoints(), never null.
std::shared_ptr<Clock> anaf_clock();

// The authority's domain, for the OAuth URL allowlist.
inline constexpr std::string_view kAnafDomain = "anaf.ro";

struct AnafClient {
  std::string base_url;  // ".../test" or ".../prod"
  HttpClient http;
  std::shared_ptr<Clock> clock;
};

// The REST API of the test or production environment with a fresh 30-second client.
AnafClient anaf_base_url(bool test);

// Seconds to wait after a 429: the Retry-After header as whole seconds (a leading "+"
// allowed), at most 60; missing, empty, non-numeric, an HTTP date or overflowing: 5.
std::uint64_t retry_after_seconds(const HttpResponse& response);

// The message texts of the authority's error objects: per element, "errorMessage" when
// the object has that key, else "message"; only string values are taken.
std::vector<std::string> parse_anaf_error_json(const std::string& json_array_text);

// How one call departs from the shared policy. Texts with "{}" take the HTTP client's
// error text (send failure) or the status text (communication, server error).
struct CallPolicy {
  bool retries = true;
  std::string send_failure = "{}";
  std::string rate_limit;        // after the third 429 retry
  std::string server_error_log;  // WARN after the third 5xx retry
  std::string other_error_log;   // WARN for any other non-2xx status
  std::string communication = "Eroare comunicare ANAF ({}). Reîncercați sau contactați suportul.";
  std::vector<log::Field> extra_fields;  // added to the WARN lines (e.g. the page)
  // Read the body before testing the status: a body that cannot be read then fails the
  // call with the client's text even for an error status.
  bool body_before_status = false;
  // Hooks for calls that log their waits; delays in seconds.
  std::function<void(std::uint64_t delay)> on_rate_limit_wait;
  std::function<void(int attempt, std::uint64_t delay, int status)> on_server_error_wait;
  std::function<void(std::size_t body_len)> on_rate_limited;
};

struct CallFailure {
  enum class Kind { Send, RateLimited, Unauthorized, ServerError, Status, Body };
  Kind kind = Kind::Send;
  std::string text;              // ready for the user; exactly kUnauthorized for a 401
  int status = 0;                // the last status, 0 when no answer arrived
  bool never_connected = false;  // Send only: see SendError
};

// Sends `request` with the bearer token under the policy; answers the 2xx response
// (body read) or the failure. Waits go through client.clock.
Outcome<HttpResponse, CallFailure> send_with_policy(const AnafClient& client,
                                                    const HttpRequest& request,
                                                    const std::string& token,
                                                    const CallPolicy& policy);

// "{}" in `pattern` replaced by `value` (the first occurrence).
std::string fill(std::string_view pattern, std::string_view value);

}  // namespace tovanel::anaf
