// OAuth against the loopback fake: the configuration and its checks, the token answers,
// the callback listener, the whole browser flow with PKCE, and the access-token guard.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "anaf/oauth.hpp"

#include <unistd.h>

#include <future>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "anaf/client.hpp"
#include "anaf/token_guard.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "support/anaf_fake.hpp"
#include "support/migrated_db.hpp"
#include "support/test_env.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;
using testing::FakeReply;

TEST(OAuthConfigTest, SettingsOverrideWhereTheyPassTheirChecks) {
  const OAuthConfig builtin = default_oauth_config();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::uint16_t port;
    std::string redirect, authorize, token, client_id;
  } cases[] = {
      {"nothing set",
       {},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"port alone moves the default redirect",
       {{"anaf_oauth_callback_port", " +9000 "}},
       9000,
       "http://localhost:9000/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"custom redirect keeps its port",
       {{"anaf_oauth_callback_port", "9000"},
        {"anaf_oauth_redirect_uri", "http://127.0.0.1:8787/cb"}},
       9000,
       "http://127.0.0.1:8787/cb",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"ports refused",
       {{"anaf_oauth_callback_port", "1024"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"ports refused",
       {{"anaf_oauth_callback_port", "65536"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"ports refused",
       {{"anaf_oauth_callback_port", "-9000"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"ports refused",
       {{"anaf_oauth_callback_port", "9000abc"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"client id trimmed",
       {{"anaf_oauth_client_id", "  my-app "}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "my-app"},
      {"endpoints on the domain and a sub-domain",
       {{"anaf_oauth_authorize_url", "https://anaf.ro/a?x=1"},
        {"anaf_oauth_token_url", "https://login.test.anaf.ro/t"}},
       8787,
       "http://localhost:8787/callback",
       "https://anaf.ro/a?x=1",
       "https://login.test.anaf.ro/t",
       "zelvoran-desktop"},
      {"endpoints refused",
       {{"anaf_oauth_authorize_url", "http://logincert.anaf.ro/a"},
        {"anaf_oauth_token_url", "https://logincert.anaf.ro:443/t"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
      {"endpoints refused",
       {{"anaf_oauth_token_url", "https://evilanaf.ro/t"}},
       8787,
       "http://localhost:8787/callback",
       builtin.authorize_url,
       builtin.token_url,
       "zelvoran-desktop"},
  };
  for (const auto& c : cases) {
    testing::MigratedDb db;
    MemoryCredentialStore store;
    for (auto [k, v] : c.settings) db::upsert_setting(*db.pool, k, v);
    const OAuthConfig got = load_oauth_config(*db.pool, store);
    EXPECT_EQ(got.callback_port, c.port) << c.name;
    EXPECT_EQ(got.redirect_uri, c.redirect) << c.name;
    EXPECT_EQ(got.authorize_url, c.authorize) << c.name;
    EXPECT_EQ(got.token_url, c.token) << c.name;
    EXPECT_EQ(got.client_id, c.client_id) << c.name;
    EXPECT_EQ(got.client_secret, "") << c.name;
  }
}

TEST(OAuthConfigTest, LoopbackRedirectRule) {
  for (const char* ok : {"http://[::1]:9000/cb", "https://127.0.0.1/other", "http://localhost"})
    EXPECT_TRUE(is_loopback_redirect_uri(ok)) << ok;
  for (const char* bad : {"HTTP://localhost/cb", "http://LOCALHOST/cb", "http://localhost.evil/cb",
                          "http://user@localhost/cb", "http://[::2]/cb", "http://[::1/cb"})
    EXPECT_FALSE(is_loopback_redirect_uri(bad)) << bad;
}

TEST(OAuthConfigTest, ClientSecretIsTrimmedAndBlankDeletes) {
  testing::MigratedDb db;
  MemoryCredentialStore store;
  set_oauth_client_secret(store, "  s3cret \n");
  EXPECT_EQ(load_oauth_client_secret(store), "s3cret");
  EXPECT_EQ(load_oauth_config(*db.pool, store).client_secret, "s3cret");
  set_oauth_client_secret(store, "   ");
  EXPECT_EQ(load_oauth_client_secret(store), std::nullopt);
  set_oauth_client_secret(store, "");  // nothing to delete: still fine
  store.fail_with("Couldn't access platform secure storage: down");
  EXPECT_EQ(load_oauth_config(*db.pool, store).client_secret, "");
  EXPECT_THROW(load_oauth_client_secret(store), tovanel::AppError);
}

TEST(TokenResponseTest, AnswersAndTheirTexts) {
  const std::string tail =
      ". Verificați că certificatul digital este instalat și activ în browser.";
  struct Case {
    int status;
    std::string body;
    std::optional<TokenBundle> bundle;
    std::string error;
  } cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"cod expirat"})", std::nullopt,
       "Autentificare ANAF eșuată (HTTP 400 Bad Request): cod expirat" + tail},
      {400, R"({"error":"invalid_grant"})", std::nullopt,
       "Autentificare ANAF eșuată (HTTP 400 Bad Request): invalid_grant" + tail},
      {401, R"({"error":"invalid_client","error_description":5})", std::nullopt,
       "Autentificare ANAF eșuată (HTTP 401 Unauthorized): invalid_client" + tail},
      {500, "<html>oops</html>", std::nullopt,
       "Autentificare ANAF eșuată (HTTP 500 Internal Server Error)" + tail},
      {200, R"({"access_token":"a"})", std::nullopt, "Câmp 'refresh_token' lipsește"},
      {200, R"({"expires_in":5})", std::nullopt, "Câmp 'access_token' lipsește"},
      {200, "[1]", std::nullopt, "Câmp 'access_token' lipsește"},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":"3600"})",
       TokenBundle{"a", "r", 1000 + 3600}, ""},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":1.5})",
       TokenBundle{"a", "r", 1000 + 3600}, ""},
      {200, R"({"access_token":"a","refresh_token":"r"})", TokenBundle{"a", "r", 1000 + 3600}, ""},
      {200, R"({"access_token":"","refresh_token":"","expires_in":0,"scope":"x"})",
       TokenBundle{"", "", 1000}, ""},
      {200, R"({"access_token":"a","refresh_token":"r","expires_in":-5})",
       TokenBundle{"a", "r", 995}, ""},
  };
  for (const auto& c : cases) {
    HttpResponse r;
    r.status = c.status;
    r.body = c.body;
    auto got = parse_token_response(r, 1000);
    if (c.bundle) {
      ASSERT_TRUE(got.ok()) << c.body << ": " << got.error();
      EXPECT_EQ(*got, *c.bundle) << c.body;
    } else {
      ASSERT_FALSE(got.ok()) << c.body;
      EXPECT_EQ(got.error(), c.error);
    }
  }
  HttpResponse empty;
  empty.status = 200;
  auto got = parse_token_response(empty, 1000);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().rfind("Token JSON invalid: ", 0), 0u) << got.error();
}

TEST(AuthorizeUrlTest, PkceValuesAndEncoding) {
  const std::string verifier = random_hex(32);
  EXPECT_EQ(verifier.size(), 64u);
  EXPECT_EQ(random_hex(16).size(), 32u);
  EXPECT_EQ(verifier.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Computed independently (Python hashlib + urlsafe base64, padding dropped).
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mJ92K1rmW9sOS4Bz7lrxgfOrSzj4Ys"),
            "mK_xUs5xdzVAT2IOPjVms9wwm7DP31jwqhu5q2LED9w");
  EXPECT_EQ(pkce_challenge(verifier).size(), 43u);

  OAuthConfig config = default_oauth_config();
  config.authorize_url = "https://logincert.anaf.ro/a?x=1";
  config.client_id = "my app&x";
  EXPECT_EQ(build_authorize_url(config, "CH", "ST"),
            "https://logincert.anaf.ro/a?x=1?response_type=code&client_id=my%20app%26x"
            "&redirect_uri=http://localhost:8787/callback&scope=&code_challenge=CH"
            "&code_challenge_method=S256&state=ST");
  config.redirect_uri = "http://localhost/ă b";
  EXPECT_NE(
      build_authorize_url(config, "CH", "ST").find("redirect_uri=http://localhost/%C4%83%20b&"),
      std::string::npos);
}

TEST(CallbackParamTest, DecodesLikeTheListener) {
  struct Case {
    const char* line;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"GET /callback?code=a%2Fb+c&state=s HTTP/1.1", "code", "a/b c"},
      {"GET /callback?code=100%zz HTTP/1.1", "code", "100%zz"},
      {"GET /callback?code=%C8%99 HTTP/1.1", "code", "\xC3\x88\xC2\x99"},  // two Latin-1 letters
      {"GET /callback?code_verifier=x&xcode=y HTTP/1.1", "code", std::nullopt},
      {"GET /callback?state=s&code=late HTTP/1.1", "code", "late"},
      {"GET /callback?a=1?code=2 HTTP/1.1", "code", std::nullopt},
      {"GET /callback HTTP/1.1", "code", std::nullopt},
      {"GET", "code", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(callback_query_param(c.line, c.name), c.value) << c.line;
}

// A listener on a free port, served on its own thread, with raw connections to it.
class Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    port = testing::unused_loopback_port();
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 8), 0);
    thread = std::thread(serve_oauth_callback, fd, channel, std::string(32, 'a'));
  }
  void TearDown() override {
    channel->stopping = true;
    close(connect_raw());
    thread.join();
  }
  int connect_raw() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return s;
  }
  // Sends `request` and answers the whole response.
  std::string exchange(const std::string& request) {
    const int s = connect_raw();
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, n);
    close(s);
    return out;
  }
  bool ended() {
    std::lock_guard lock(channel->mutex);
    return channel->closed;
  }
  std::optional<std::string> message() {
    std::unique_lock lock(channel->mutex);
    channel->changed.wait_for(lock, std::chrono::seconds(5), [&] { return channel->closed; });
    return channel->message;
  }

  int port = 0, fd = -1;
  std::shared_ptr<CallbackChannel> channel = std::make_shared<CallbackChannel>();
  std::thread thread;
};

TEST_F(Listener, WrongRequestsAreAnsweredAndTheWaitGoesOn) {
  struct Case {
    std::string request;
    const char* status_line;
    std::size_t length;
  } cases[] = {
      {"GET /callback?code=c&state=wrong HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", 81},
      {"GET /callback?code=c HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", 81},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", 63},
      {"GET /callback/?state=" + std::string(32, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 404 Not Found", 63},
      {"GET /Callback?state=" + std::string(32, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 404 Not Found", 63},
      {"GARBAGE\r\n", "HTTP/1.1 400 Bad Request", 65},
      {"GET /" + std::string(9000, 'x'), "HTTP/1.1 400 Bad Request", 65},  // over 8 KiB
  };
  for (const auto& c : cases) {
    const std::string response = exchange(c.request);
    EXPECT_EQ(response.rfind(c.status_line, 0), 0u) << response.substr(0, 60);
    EXPECT_NE(response.find("Content-Length: " + std::to_string(c.length) + "\r\n"),
              std::string::npos)
        << response.substr(0, 120);
  }
  // A connection that sends nothing does not end the wait either.
  close(connect_raw());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ended());

  const std::string ok =
      exchange("GET /callback?state=" + std::string(32, 'a') + "&code=the+code HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                     "112\r\nConnection: close\r\n\r\n",
                     0),
            0u)
      << ok;
  EXPECT_EQ(message(), "the code|||" + std::string(32, 'a'));
}

TEST_F(Listener, RightStateWithoutCodeEndsWithTheMissingCodeText) {
  const std::string ok =
      exchange("GET /callback?state=" + std::string(32, 'a') + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_EQ(message(), "Parametrul 'code' lipsește din callback");
}

// The user's browser: follows the authorize URL to the fake, which redirects to the
// program's listener.
struct FollowingBrowser {
  explicit FollowingBrowser(const AnafFake& fake) : ca(fake.ca_file()) {}
  void operator()(const std::string& url) {
    done = std::async(std::launch::async, [this, url] {
      const auto scheme_end = url.find("://") + 3;
      const auto path_start = url.find('/', scheme_end);
      httplib::SSLClient tls(url.substr(scheme_end, url.find(':', scheme_end) - scheme_end),
                             std::stoi(url.substr(url.find(':', scheme_end) + 1)));
      tls.set_ca_cert_path(ca.c_str());
      auto res = tls.Get(url.substr(path_start).c_str());
      if (!res || res->status != 302) return std::string("authorize failed");
      const std::string location = res->get_header_value("Location");
      const auto host_end = location.find('/', 7);
      httplib::Client plain(location.substr(0, host_end));
      auto page = plain.Get(location.substr(host_end).c_str());
      return page ? page->body : std::string("callback failed");
    });
  }
  std::string ca;
  std::future<std::string> done;
};

class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.use(clock);
    fake.set_oauth_client("my-client", "my-secret");
    config = default_oauth_config();
    config.client_id = "my-client";
    config.client_secret = "my-secret";
    config.callback_port = static_cast<std::uint16_t>(testing::unused_loopback_port());
    config.redirect_uri = "http://localhost:" + std::to_string(config.callback_port) + "/callback";
  }
  void TearDown() override { set_endpoints({}); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
  OAuthConfig config;
  RecordingOpener opener;
};

TEST_F(Flow, BrowserCallbackAndCodeExchangeWithPkce) {
  FollowingBrowser browser(fake);
  opener.on_url([&](const std::string& url) { browser(url); });
  auto bundle = run_oauth_authorization(config, opener);
  ASSERT_TRUE(bundle.ok()) << bundle.error();
  EXPECT_NE(browser.done.get().find("Autentificare reușită"), std::string::npos);
  EXPECT_EQ(bundle->access_token, fake.issued_access_tokens().at(0));
  EXPECT_EQ(bundle->expires_at, clock->now_unix() + 3600);
  EXPECT_EQ(fake.grants("authorization_code"), 1);
  const auto token = fake.requests_to("/anaf-oauth2/v1/token").at(0);
  EXPECT_EQ(token.headers.at("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token.param("client_id"), "");  // only in the Basic credentials
  EXPECT_EQ(token.param("redirect_uri"), config.redirect_uri);
}

TEST_F(Flow, RefusalsBeforeAnyBrowserOrNetwork) {
  OAuthConfig builtin = default_oauth_config();
  EXPECT_NE(run_oauth_authorization(builtin, opener).error().find("«client_id»"),
            std::string::npos);
  builtin.client_id = "mine";
  EXPECT_NE(run_oauth_authorization(builtin, opener).error().find("«client_secret»"),
            std::string::npos);

  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(config.callback_port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  listen(taken, 1);
  EXPECT_EQ(run_oauth_authorization(config, opener).error(),
            "Portul " + std::to_string(config.callback_port) +
                " este ocupat. Închideți aplicația care îl folosește sau schimbați portul în "
                "Setări → ANAF (câmpul Configurare avansată).");
  close(taken);
  EXPECT_TRUE(opener.opened_urls().empty());
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Flow, NoCallbackWithinTheDeadlineExpires) {
  // The user never signs in; two minutes pass.
  opener.on_url([&](const std::string&) { clock->advance(std::chrono::seconds(121)); });
  auto bundle = run_oauth_authorization(config, opener);
  ASSERT_FALSE(bundle.ok());
  EXPECT_EQ(bundle.error().rfind("Autorizarea ANAF a expirat (120s).", 0), 0u);
  // The listener thread ended and gave the port back.
  const int again = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(config.callback_port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int yes = 1;
  setsockopt(again, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(again);
}

TEST_F(Flow, TokenEndpointRefusalAndBrowserFailure) {
  fake.script(
      "POST", "/anaf-oauth2/v1/token",
      {{.status = 400, .body = R"({"error":"invalid_grant","error_description":"cod folosit"})"}});
  FollowingBrowser browser(fake);
  opener.on_url([&](const std::string& url) { browser(url); });
  auto bundle = run_oauth_authorization(config, opener);
  browser.done.wait();
  ASSERT_FALSE(bundle.ok());
  EXPECT_NE(bundle.error().find("(HTTP 400 Bad Request): cod folosit."), std::string::npos);

  RecordingOpener broken;
  broken.fail_with("no browser here");
  EXPECT_EQ(run_oauth_authorization(config, broken).error(),
            "Nu pot deschide browser-ul: no browser here");
}

class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.use(clock);
    fake.set_oauth_client("my-client", "my-secret");
    db::upsert_setting(*db.pool, "anaf_oauth_client_id", "my-client");
    set_oauth_client_secret(store, "my-secret");
    fake.add_refresh_token("rt-old");
  }
  void TearDown() override { set_endpoints({}); }
  void store_expiring_in(std::int64_t seconds) {
    ASSERT_TRUE(
        save_company_token(store, "c1", {"at-old", "rt-old", clock->now_unix() + seconds}).ok());
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
  testing::MigratedDb db;
  MemoryCredentialStore store;
  std::mutex lock;
};

TEST_F(Guard, ValidTokenIsReturnedWithoutRefresh) {
  store_expiring_in(61);
  EXPECT_EQ(require_anaf_token(*db.pool, lock, store, "c1").value(), "at-old");
  EXPECT_EQ(fake.grants("refresh_token"), 0);
  EXPECT_EQ(require_anaf_token(*db.pool, lock, store, "nobody").error(),
            "Autentificați-vă la ANAF mai întâi.");
}

TEST_F(Guard, TwoCallersOnAnExpiringTokenShareOneRefresh) {
  store_expiring_in(60);
  auto first = std::async(std::launch::async,
                          [&] { return require_anaf_token(*db.pool, lock, store, "c1"); });
  auto second = std::async(std::launch::async,
                           [&] { return require_anaf_token(*db.pool, lock, store, "c1"); });
  const auto a = first.get(), b = second.get();
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(fake.grants("refresh_token"), 1);
  EXPECT_EQ(load_company_token(store, "c1")->access_token, *a);
  const auto refresh = fake.requests_to("/anaf-oauth2/v1/token").at(0);
  EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=rt-old");
}

TEST_F(Guard, FailedRefreshOrStoreKeepsTheOldBundle) {
  store_expiring_in(-5);
  fake.script("POST", "/anaf-oauth2/v1/token",
              {{.status = 400, .body = R"({"error":"invalid_grant"})"}});
  auto refused = require_anaf_token(*db.pool, lock, store, "c1");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("(HTTP 400 Bad Request): invalid_grant"), std::string::npos);
  EXPECT_EQ(load_company_token(store, "c1")->access_token, "at-old");

  store.fail_set_with("c1::at", "Platform secure storage failure: locked");
  auto unsaved = require_anaf_token(*db.pool, lock, store, "c1");
  ASSERT_FALSE(unsaved.ok());
  EXPECT_EQ(unsaved.error(), "keychain write 'c1::at::0': Platform secure storage failure: locked");
  EXPECT_EQ(fake.requests_to("/anaf-oauth2/v1/token").size(), 2u);
}

TEST_F(Guard, RefusedTokenIsRefreshedOnceAcrossCallers) {
  store_expiring_in(3600);
  auto first = ensure_company_token(*db.pool, lock, store, "c1", std::string("at-old"));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_NE(*first, "at-old");
  // A second operation refused with the same old token gets the refreshed one.
  auto second = ensure_company_token(*db.pool, lock, store, "c1", std::string("at-old"));
  EXPECT_EQ(second.value(), *first);
  EXPECT_EQ(fake.grants("refresh_token"), 1);
  EXPECT_EQ(ensure_company_token(*db.pool, lock, store, "c9", std::nullopt).error(),
            "Nu există token pentru compania c9");
}

}  // namespace
}  // namespace tovanel::anaf
