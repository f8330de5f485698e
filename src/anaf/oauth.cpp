#include "anaf/oauth.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include "anaf/client.hpp"
#include "anaf/pinning.hpp"
#include "core/log.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

constexpr const char* kDefaultRedirect = "http://localhost:8787/callback";
constexpr const char* kAuthorizePath = "/anaf-oauth2/v1/authorize";
constexpr const char* kTokenPath = "/anaf-oauth2/v1/token";
constexpr const char* kRevokePath = "/anaf-oauth2/v1/revoke";
constexpr std::int64_t kWaitSeconds = 120;
constexpr std::size_t kRequestLineMax = 8192;

constexpr const char* kNoClientId =
    "Conexiunea SPV nu este configurată: completați «client_id»-ul OAuth propriu (înregistrat "
    "la ANAF) în Setări → ANAF → Configurare avansată, apoi reîncercați.";
constexpr const char* kNoClientSecret =
    "Conexiunea SPV nu este configurată: completați «client_secret»-ul OAuth (generat la "
    "înregistrarea aplicației în SPV) în Setări → ANAF → Configurare avansată, apoi reîncercați.";
constexpr const char* kPortBusy =
    "Portul {} este ocupat. Închideți aplicația care îl folosește sau schimbați portul în "
    "Setări → ANAF (câmpul Configurare avansată).";
constexpr const char* kNoBrowser = "Nu pot deschide browser-ul: {}";
constexpr const char* kExpired =
    "Autorizarea ANAF a expirat (120s). Verificați că aveți certificatul digital instalat în "
    "browser (token USB conectat sau soft-cert importat) și reîncercați.";
constexpr const char* kStateMismatch = "State CSRF mismatch — posibil atac. Reîncercați.";
constexpr const char* kExchangeFailed = "Token exchange request eșuat: {}";
constexpr const char* kRefreshFailed = "Token refresh request eșuat: {}";
constexpr const char* kAcceptFailed = "Conexiune eșuată: {}";
constexpr const char* kOauthReadFailed = "Eroare citire request HTTP";
constexpr const char* kNoCode = "Parametrul 'code' lipsește din callback";

constexpr const char* kPageOk =
    "<!DOCTYPE html><html><body><h2>Autentificare reușită. Puteți închide această "
    "fereastră.</h2></body></html>";
constexpr const char* kPageState =
    "<!DOCTYPE html><html><body><h2>400 State mismatch — retrying</h2></body></html>";
constexpr const char* kPageBad =
    "<!DOCTYPE html><html><body><h2>400 Bad Request</h2></body></html>";
constexpr const char* kPageMissing =
    "<!DOCTYPE html><html><body><h2>404 Not Found</h2></body></html>";

std::optional<std::string> setting(db::Pool& pool, std::string_view key) {
  try {
    auto value = db::get_setting_value(pool, key);
    if (!value) return std::nullopt;
    std::string trimmed = util::trim(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::uint16_t> oauth_parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string oauth_store_text(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
  return e.what();
}

std::string encode_redirect(std::string_view uri) {
  std::string out;
  for (unsigned char c : uri) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("!'()*-./:_~", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

void send_page(int fd, const char* status_line, std::string_view body) {
  const std::string response = fmt::format(
      "{}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: "
      "close\r\n\r\n{}",
      status_line, body.size(), body);
  (void)!::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
}

// Closes a served connection; the unread rest of the request is drained briefly first, so
// the browser gets the page instead of a reset.
void close_connection(int fd) {
  ::shutdown(fd, SHUT_WR);
  timeval short_wait{0, 100'000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &short_wait, sizeof short_wait);
  char sink[4096];
  for (int i = 0; i < 4 && ::recv(fd, sink, sizeof sink, 0) > 0; ++i) {
  }
  ::close(fd);
}

std::vector<std::string_view> split_white(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) pieces.push_back(line.substr(start, i - start));
  }
  return pieces;
}

enum class ReadResult { Line, Silent, TooLong, Failed };

// The request line: bytes up to and including the first line feed, at most 8 KiB.
ReadResult read_request_line(int fd, std::string& line) {
  char buffer[kRequestLineMax];
  while (line.find('\n') == std::string::npos) {
    if (line.size() >= kRequestLineMax) return ReadResult::TooLong;
    const ssize_t got = ::recv(fd, buffer, kRequestLineMax - line.size(), 0);
    if (got == 0) return line.empty() ? ReadResult::Silent : ReadResult::Line;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A peer that sends nothing within the time limit is closed; the wait goes on.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::Silent;
      return ReadResult::Failed;
    }
    line.append(buffer, static_cast<std::size_t>(got));
  }
  line.erase(line.find('\n') + 1);
  return ReadResult::Line;
}

void deliver(CallbackChannel& channel, std::string message) {
  std::lock_guard lock(channel.mutex);
  if (!channel.message) channel.message = std::move(message);
  channel.changed.notify_all();
}

int bind_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void wake_listener(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)!::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
}

// A form POST with the client's Basic credentials, as every request of the token service.
HttpRequest form_post(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& client_id, const std::string& client_secret) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = form_encode(fields);
  request.basic_auth = std::pair{client_id, client_secret};
  return request;
}

}  // namespace

// ---- configuration ---------------------------------------------------------------------

OAuthConfig default_oauth_config() {
  const std::string base = endpoints().oauth_base_url;
  return {std::string(kBuiltinClientId),
          "",
          kDefaultRedirect,
          base + kAuthorizePath,
          base + kTokenPath,
          8787};
}

bool is_allowed_anaf_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < 8 || url.substr(0, scheme.size()) != scheme) return false;
  std::string_view rest = url.substr(scheme.size());
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority == kAnafDomain) return true;
  return authority.size() > kAnafDomain.size() + 1 && authority.ends_with(kAnafDomain) &&
         authority[authority.size() - kAnafDomain.size() - 1] == '.';
}

bool is_loopback_redirect_uri(std::string_view uri) {
  if (uri.size() < 7) return false;
  std::string_view rest;
  if (uri.starts_with("http://")) {
    rest = uri.substr(7);
  } else if (uri.starts_with("https://")) {
    rest = uri.substr(8);
  } else {
    return false;
  }
  if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    return close != std::string_view::npos && rest.substr(0, close + 1) == "[::1]";
  }
  const std::string_view host = rest.substr(0, rest.find_first_of("/?:#"));
  return host == "localhost" || host == "127.0.0.1";
}

OAuthConfig load_oauth_config(db::Pool& pool, CredentialStore& store) {
  OAuthConfig config = default_oauth_config();
  if (auto id = setting(pool, "anaf_oauth_client_id")) config.client_id = *id;
  if (auto uri = setting(pool, "anaf_oauth_redirect_uri")) {
    if (is_loopback_redirect_uri(*uri)) {
      config.redirect_uri = *uri;
    } else {
      log::warn(kTargetOauth,
                "anaf_oauth_redirect_uri din setări nu este un loopback localhost valid "
                "(http(s)://localhost|127.0.0.1|[::1]) — se folosește URI-ul implicit",
                {{"uri", *uri}});
    }
  }
  if (auto text = setting(pool, "anaf_oauth_callback_port")) {
    if (auto port = oauth_parse_port(*text); port && *port >= 1025) {
      config.callback_port = *port;
      if (config.redirect_uri == kDefaultRedirect)
        config.redirect_uri = fmt::format("http://localhost:{}/callback", *port);
    }
  }
  const std::string domain(kAnafDomain);
  for (auto [key, field] : {std::pair{"anaf_oauth_authorize_url", &config.authorize_url},
                            std::pair{"anaf_oauth_token_url", &config.token_url}}) {
    auto url = setting(pool, key);
    if (!url) continue;
    if (is_allowed_anaf_url(*url)) {
      *field = *url;
    } else {
      log::warn(kTargetOauth,
                fmt::format("{} din setări nu respectă allowlist-ul (https + *.{}) — se folosește "
                            "URL-ul prod implicit",
                            key, domain),
                {{"url", *url}});
    }
  }
  try {
    if (auto secret = load_oauth_client_secret(store)) config.client_secret = *secret;
  } catch (const std::exception&) {
  }
  return config;
}

std::optional<std::string> load_oauth_client_secret(CredentialStore& store) {
  try {
    return store.get(std::string(kSecretService), std::string(kSecretAccount));
  } catch (const std::exception& e) {
    throw AppError::other(oauth_store_text(e));
  }
}

void delete_oauth_client_secret(CredentialStore& store) {
  try {
    store.remove(std::string(kSecretService), std::string(kSecretAccount));
  } catch (const std::exception&) {
    // Whatever the delete reports, the entry is meant to be gone.
  }
}

void set_oauth_client_secret(CredentialStore& store, std::string_view secret) {
  const std::string trimmed = util::trim(secret);
  if (trimmed.empty()) return delete_oauth_client_secret(store);
  try {
    store.set(std::string(kSecretService), std::string(kSecretAccount), trimmed);
  } catch (const std::exception& e) {
    throw AppError::other(oauth_store_text(e));
  }
}

// ---- token endpoint ----------------------------------------------------------------------

Outcome<TokenBundle> parse_token_response(const HttpResponse& response, std::int64_t now) {
  log_leaf_certificate(response);
  if (response.body_error)
    return Failure{fmt::format("Nu pot citi răspunsul token: {}", *response.body_error)};
  if (response.status < 200 || response.status > 299) {
    log::warn(kTargetOauth, "ANAF token endpoint returned non-success",
              {{"status", std::to_string(response.status)}});
    const auto body = nlohmann::json::parse(response.body, nullptr, false);
    std::optional<std::string> detail;
    if (body.is_object()) {
      if (auto d = body.find("error_description"); d != body.end() && d->is_string()) {
        detail = d->get<std::string>();
      } else if (auto e = body.find("error"); e != body.end() && e->is_string()) {
        detail = e->get<std::string>();
      }
    }
    const std::string status = status_text(response.status);
    if (detail)
      return Failure{fmt::format(
          "Autentificare ANAF eșuată (HTTP {}): {}. Verificați că certificatul digital este "
          "instalat și activ în browser.",
          status, *detail)};
    return Failure{fmt::format(
        "Autentificare ANAF eșuată (HTTP {}). Verificați că certificatul digital este instalat "
        "și activ în browser.",
        status)};
  }
  nlohmann::json body;
  try {
    body = nlohmann::json::parse(response.body);
  } catch (const std::exception& e) {
    return Failure{fmt::format("Token JSON invalid: {}", e.what())};
  }
  const auto at = body.is_object() ? body.find("access_token") : body.end();
  if (!body.is_object() || at == body.end() || !at->is_string())
    return Failure{"Câmp 'access_token' lipsește"};
  const auto rt = body.find("refresh_token");
  if (rt == body.end() || !rt->is_string()) return Failure{"Câmp 'refresh_token' lipsește"};
  std::int64_t expires_in = 3600;
  if (auto e = body.find("expires_in"); e != body.end() && e->is_number_integer()) {
    if (!e->is_number_unsigned() ||
        e->get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      expires_in = e->get<std::int64_t>();
  }
  return TokenBundle{at->get<std::string>(), rt->get<std::string>(), now + expires_in};
}

Outcome<TokenBundle> refresh_access_token(const std::string& refresh_token,
                                          const std::string& client_id,
                                          const std::string& client_secret,
                                          const std::string& token_url) {
  HttpClient http = build_anaf_http_client(30);
  auto sent = http.send(
      form_post(token_url, {{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}},
                client_id, client_secret));
  if (!sent) return Failure{fmt::format(kRefreshFailed, sent.error().text)};
  return parse_token_response(*sent, anaf_clock()->now_unix());
}

void revoke_tokens(const OAuthConfig& config, const TokenBundle& bundle) {
  HttpClient http = build_anaf_http_client(10);
  const std::string url = endpoints().oauth_base_url + kRevokePath;
  // The refresh token is revoked as well: it alone could mint new access tokens.
  for (auto [token, hint] : {std::pair{&bundle.access_token, "access_token"},
                             std::pair{&bundle.refresh_token, "refresh_token"}}) {
    (void)http.send(form_post(url, {{"token", *token}, {"token_type_hint", hint}}, config.client_id,
                              config.client_secret));
  }
}

// ---- authorization -------------------------------------------------------------------------

std::string random_hex(std::size_t bytes) { return util::to_hex(util::random_bytes(bytes)); }

std::string pkce_challenge(std::string_view verifier) {
  std::string b64 = util::base64_encode(util::sha256(verifier));
  for (char& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return b64;
}

std::string build_authorize_url(const OAuthConfig& config, std::string_view challenge,
                                std::string_view state) {
  // The client id is encoded too: a setting may hold any text.
  return fmt::format(
      "{}?response_type=code&client_id={}&redirect_uri={}&scope=&code_challenge={}"
      "&code_challenge_method=S256&state={}",
      config.authorize_url, url_encode(config.client_id), encode_redirect(config.redirect_uri),
      challenge, state);
}

std::optional<std::string> callback_query_param(std::string_view request_line,
                                                std::string_view name) {
  const auto pieces = split_white(request_line);
  if (pieces.size() < 2) return std::nullopt;
  const std::string_view target = pieces[1];
  const auto q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  query = query.substr(0, query.find('?'));
  std::string prefix = std::string(name) + "=";
  while (true) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (piece.starts_with(prefix)) {
      const std::string_view raw = piece.substr(prefix.size());
      std::string out;
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(raw[i]);
        if (raw[i] == '+') {
          byte = ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size() + 0 && hex(raw[i + 1]) >= 0 &&
                   hex(raw[i + 2]) >= 0) {
          byte = static_cast<unsigned char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
          i += 2;
        }
        util::append_utf8(out, byte);  // each byte as the code point of the same value
      }
      return out;
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

void serve_oauth_callback(int listener, std::shared_ptr<CallbackChannel> channel,
                          std::string expected_state) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (!channel->stopping) deliver(*channel, fmt::format(kAcceptFailed, std::strerror(errno)));
      break;
    }
    if (channel->stopping) {
      ::close(fd);
      break;
    }
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string raw;
    const ReadResult read = read_request_line(fd, raw);
    if (read == ReadResult::Failed || (read == ReadResult::Line && !util::is_valid_utf8(raw))) {
      ::close(fd);
      deliver(*channel, kOauthReadFailed);
      break;
    }
    if (read == ReadResult::TooLong) {
      send_page(fd, "HTTP/1.1 400 Bad Request", kPageBad);
      close_connection(fd);
      continue;
    }
    const std::string line = util::trim(raw);
    if (read == ReadResult::Silent || line.empty()) {
      // A connection that sends nothing (a browser's speculative one, another program)
      // does not end the wait; only the flow's own wake-up does, through `stopping`.
      ::close(fd);
      continue;
    }
    const auto pieces = split_white(line);
    if (pieces.size() < 2) {
      send_page(fd, "HTTP/1.1 400 Bad Request", kPageBad);
      close_connection(fd);
      continue;
    }
    const std::string_view target = pieces[1];
    if (target.substr(0, target.find('?')) != "/callback") {
      send_page(fd, "HTTP/1.1 404 Not Found", kPageMissing);
      close_connection(fd);
      continue;
    }
    const auto code = callback_query_param(line, "code");
    const auto state = callback_query_param(line, "state");
    if (!state || *state != expected_state) {
      send_page(fd, "HTTP/1.1 400 Bad Request", kPageState);
      close_connection(fd);
      continue;
    }
    send_page(fd, "HTTP/1.1 200 OK", kPageOk);
    close_connection(fd);
    deliver(*channel, code ? fmt::format("{}|||{}", *code, *state) : std::string(kNoCode));
    break;
  }
  ::close(listener);
  std::lock_guard lock(channel->mutex);
  channel->closed = true;
  channel->changed.notify_all();
}

Outcome<TokenBundle> run_oauth_authorization(const OAuthConfig& config, Opener& opener) {
  const std::string id = util::trim(config.client_id);
  if (id.empty() || config.client_id == kBuiltinClientId) return Failure{kNoClientId};
  if (util::trim(config.client_secret).empty()) return Failure{kNoClientSecret};

  std::string verifier, state;
  try {
    verifier = random_hex(32);
    state = random_hex(16);
  } catch (const std::exception& e) {
    return Failure{std::string(e.what())};
  }
  const std::string url = build_authorize_url(config, pkce_challenge(verifier), state);

  const int listener = bind_loopback(config.callback_port);
  if (listener < 0) return Failure{fmt::format(kPortBusy, config.callback_port)};

  // The listener runs before the browser opens, so a browser that answers at once is served.
  auto channel = std::make_shared<CallbackChannel>();
  std::thread thread;
  try {
    thread = std::thread(serve_oauth_callback, listener, channel, state);
  } catch (const std::exception& e) {
    ::close(listener);
    return Failure{std::string(e.what())};
  }
  auto stop = [&] {
    channel->stopping = true;
    wake_listener(config.callback_port);
    thread.join();
  };

  const std::shared_ptr<Clock> clock = anaf_clock();
  const std::int64_t deadline = clock->now_unix() + kWaitSeconds;
  try {
    opener.open_url(url);
  } catch (const std::exception& e) {
    stop();
    return Failure{fmt::format(kNoBrowser, oauth_store_text(e))};
  }

  std::optional<std::string> message;
  {
    std::unique_lock lock(channel->mutex);
    while (!channel->message && !channel->closed && clock->now_unix() < deadline)
      channel->changed.wait_for(lock, std::chrono::milliseconds(50));
    message = channel->message;
  }
  stop();

  if (!message) return Failure{kExpired};
  const auto sep = message->find("|||");
  if (sep == std::string::npos) return Failure{*message};
  const std::string code = message->substr(0, sep);
  if (message->substr(sep + 3) != state) return Failure{kStateMismatch};

  HttpClient http = build_anaf_http_client(30);
  auto sent = http.send(form_post(config.token_url,
                                  {{"grant_type", "authorization_code"},
                                   {"code", code},
                                   {"redirect_uri", config.redirect_uri},
                                   {"code_verifier", verifier}},
                                  config.client_id, config.client_secret));
  if (!sent) return Failure{fmt::format(kExchangeFailed, sent.error().text)};
  return parse_token_response(*sent, clock->now_unix());
}

}  // namespace tovanel::anaf
