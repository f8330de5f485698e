#include "anaf/client.hpp"

#include <cstdlib>
#include <limits>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "anaf/pinning.hpp"

namespace tovanel::anaf {
namespace {

constexpr const char* kServerError =
    "Eroare server ANAF ({}). Serviciul poate fi temporar indisponibil.";
constexpr std::uint64_t kServerDelays[] = {2, 8, 30};
constexpr int kMaxRetries = 3;

std::mutex g_endpoints_mutex;
Endpoints g_endpoints;

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string trim_slash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

Endpoints endpoints() {
  Endpoints out;
  {
    std::lock_guard lock(g_endpoints_mutex);
    out = g_endpoints;
  }
  if (auto v = env_value("TOVANEL_ANAF_API_URL")) out.api_base_url = *v;
  if (auto v = env_value("TOVANEL_ANAF_OAUTH_URL")) out.oauth_base_url = *v;
  if (auto v = env_value("TOVANEL_ANAF_CA_FILE")) out.ca_file = *v;
  out.api_base_url = trim_slash(out.api_base_url);
  out.oauth_base_url = trim_slash(out.oauth_base_url);
  if (!out.clock) out.clock = system_clock();
  return out;
}

void set_endpoints(Endpoints endpoints) {
  std::lock_guard lock(g_endpoints_mutex);
  g_endpoints = std::move(endpoints);
}

std::shared_ptr<Clock> anaf_clock() { return endpoints().clock; }

AnafClient anaf_base_url(bool test) {
  const Endpoints where = endpoints();
  return AnafClient{where.api_base_url + (test ? "/test" : "/prod"), build_anaf_http_client(30),
                    where.clock};
}

std::string fill(std::string_view pattern, std::string_view value) {
  std::string out(pattern);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::uint64_t retry_after_seconds(const HttpResponse& response) {
  constexpr std::uint64_t kDefault = 5;
  const auto value = response.header("retry-after");
  if (!value || value->empty()) return kDefault;
  for (unsigned char c : *value)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return kDefault;
  std::string_view digits = *value;
  if (digits == "+" || digits == "-") return kDefault;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefault;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefault;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return kDefault;
    n = n * 10 + d;
  }
  return n > 60 ? 60 : n;
}

std::vector<std::string> parse_anaf_error_json(const std::string& json_array_text) {
  std::vector<std::string> out;
  const auto array = nlohmann::json::parse(json_array_text, nullptr, false);
  if (!array.is_array()) return out;
  for (const auto& element : array) {
    if (!element.is_object()) continue;
    const auto member =
        element.contains("errorMessage") ? element.find("errorMessage") : element.find("message");
    if (member != element.end() && member->is_string()) out.push_back(member->get<std::string>());
  }
  return out;
}

Outcome<HttpResponse, CallFailure> send_with_policy(const AnafClient& client,
                                                    const HttpRequest& request,
                                                    const std::string& token,
                                                    const CallPolicy& policy) {
  HttpRequest authorised = request;
  authorised.bearer_token = token;
  const std::shared_ptr<Clock> clock = client.clock ? client.clock : system_clock();
  int rate_retries = 0;
  int server_retries = 0;
  auto warn = [&policy](const std::string& message, int status, std::size_t body_len) {
    if (message.empty()) return;
    std::vector<log::Field> fields{{"status", std::to_string(status)},
                                   {"body_len", std::to_string(body_len)}};
    for (const auto& f : policy.extra_fields) fields.push_back(f);
    log::warn(kTargetClient, message, std::move(fields));
  };
  auto body_len = [](const HttpResponse& r) { return r.body_error ? 0 : r.body.size(); };

  for (;;) {
    auto sent = client.http.send(authorised);
    if (!sent) {
      CallFailure f;
      f.kind = CallFailure::Kind::Send;
      f.text = fill(policy.send_failure, sent.error().text);
      f.never_connected = sent.error().never_connected;
      return Failure{std::move(f)};
    }
    HttpResponse& response = *sent;
    const int status = response.status;
    const bool success = status >= 200 && status <= 299;
    if (policy.body_before_status && !success && response.body_error)
      return Failure{CallFailure{CallFailure::Kind::Body, *response.body_error, status}};

    if (status == 429 && policy.retries) {
      if (rate_retries < kMaxRetries) {
        const std::uint64_t delay = retry_after_seconds(response);
        if (policy.on_rate_limit_wait) policy.on_rate_limit_wait(delay);
        clock->sleep_for(std::chrono::seconds(delay));
        ++rate_retries;
        continue;
      }
      if (policy.on_rate_limited) policy.on_rate_limited(body_len(response));
      return Failure{CallFailure{CallFailure::Kind::RateLimited, policy.rate_limit, status}};
    }
    if (status == 401)
      return Failure{CallFailure{CallFailure::Kind::Unauthorized, std::string(kUnauthorized), 401}};
    if (status >= 500 && status <= 599 && policy.retries) {
      if (server_retries < kMaxRetries) {
        const std::uint64_t delay = kServerDelays[server_retries];
        if (policy.on_server_error_wait)
          policy.on_server_error_wait(server_retries + 1, delay, status);
        clock->sleep_for(std::chrono::seconds(delay));
        ++server_retries;
        continue;
      }
      warn(policy.server_error_log, status, body_len(response));
      return Failure{CallFailure{CallFailure::Kind::ServerError,
                                 fill(kServerError, status_text(status)), status}};
    }
    if (!success) {
      warn(policy.other_error_log, status, body_len(response));
      return Failure{CallFailure{CallFailure::Kind::Status,
                                 fill(policy.communication, status_text(status)), status}};
    }
    if (response.body_error)
      return Failure{CallFailure{CallFailure::Kind::Body, *response.body_error, status}};
    return std::move(response);
  }
}

}  // namespace tovanel::anaf
