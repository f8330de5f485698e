// The authorisation commands through the invoker on a migrated database, against the fake.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <unistd.h>

#include <future>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "anaf/client.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "db/companies/companies.hpp"
#include "db/settings.hpp"
#include "support/anaf_fake.hpp"
#include "support/command_fixture.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;

// A port nobody listens on now: a fixed guess can meet another test's server under ctest -j.
int unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

class AuthCommands : public testing::CommandFixture {
 protected:
  AuthCommands() {
    backend.login("admin");
    fake.use(clock);
    fake.set_oauth_client("my-client", "my-secret");
    db::CompanyFields f;
    f.legal_name = "Exemplu SRL";
    db::insert_company(*db.pool, "c1", "12345674", f, 100);
    db.pool->acquire()->exec("UPDATE companies SET spv_enabled = 1 WHERE id = 'c1'");
  }
  ~AuthCommands() override { set_endpoints({}); }

  MemoryCredentialStore& store() {
    return dynamic_cast<MemoryCredentialStore&>(backend.app().credentials());
  }
  RecordingOpener& opener() { return dynamic_cast<RecordingOpener&>(backend.app().opener()); }
  MemoryEventSink& events() { return dynamic_cast<MemoryEventSink&>(backend.app().events()); }
  util::Json company() { return {{"companyId", "c1"}}; }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST_F(AuthCommands, ClientSecretIsStoredButNeverAnswered) {
  EXPECT_EQ(call("anaf_has_oauth_client_secret"), false);
  EXPECT_TRUE(call("anaf_set_oauth_client_secret", {{"secret", "  s3cret  "}}).is_null());
  EXPECT_EQ(call("anaf_has_oauth_client_secret"), true);
  EXPECT_EQ(store().get(std::string(kSecretService), std::string(kSecretAccount)), "s3cret");
  EXPECT_TRUE(call("anaf_set_oauth_client_secret", {{"secret", "   "}}).is_null());
  EXPECT_EQ(call("anaf_has_oauth_client_secret"), false);
  store().fail_with("Couldn't access platform secure storage: down");
  EXPECT_EQ(refusal("anaf_has_oauth_client_secret"),
            "Other: Couldn't access platform secure storage: down");
}

TEST_F(AuthCommands, AuthoriseStoresTokensAndTellsTheWindow) {
  db.pool->acquire()->exec("UPDATE companies SET spv_enabled = 0 WHERE id = 'c1'");
  const auto spv_enabled = [this] { return db::fetch_company(*db.pool, "c1").spv_enabled; };
  // The built-in client id is refused before any browser opens, and nothing is recorded.
  EXPECT_EQ(refusal("anaf_authorize", company()).rfind("Validation: ", 0), 0u);
  EXPECT_TRUE(opener().opened_urls().empty());
  EXPECT_TRUE(events().events().empty());
  EXPECT_EQ(call("anaf_get_certificates", company()), util::Json::array());
  EXPECT_FALSE(spv_enabled());
  EXPECT_EQ(refusal("anaf_authorize", {{"companyId", "nobody"}}),
            "NotFound: Înregistrare inexistentă");

  db::upsert_setting(*db.pool, "anaf_oauth_client_id", "my-client");
  const int port = unused_port();
  ASSERT_NE(port, 0);
  db::upsert_setting(*db.pool, "anaf_oauth_callback_port", std::to_string(port));
  call("anaf_set_oauth_client_secret", {{"secret", "my-secret"}});
  std::future<void> browser;
  opener().on_url([&](const std::string& url) {
    browser = std::async(std::launch::async, [this, url, port] {
      httplib::SSLClient tls("127.0.0.1", fake.port());
      tls.set_ca_cert_path(fake.ca_file().c_str());
      auto res = tls.Get(url.substr(url.find("/anaf-oauth2")).c_str());
      ASSERT_TRUE(res);
      const std::string location = res->get_header_value("Location");
      httplib::Client("http://localhost:" + std::to_string(port))
          .Get(location.substr(location.find("/callback")).c_str());
    });
  });
  EXPECT_EQ(call("anaf_authorize", company()), true);
  browser.get();
  EXPECT_EQ(call("anaf_is_authenticated", company()), true);
  ASSERT_EQ(events().events().size(), 1u);
  EXPECT_EQ(events().events()[0].name, "oauth_completed");
  EXPECT_EQ(events().events()[0].payload_json, R"({"companyId":"c1","success":true})");
  // The company page's record of it: one active row with the token's times, and SPV on.
  EXPECT_TRUE(spv_enabled());
  const std::int64_t issued = clock->now_unix();
  util::Json certs = call("anaf_get_certificates", company());
  ASSERT_EQ(certs.size(), 1u) << certs;
  EXPECT_EQ(certs[0]["keychainRef"], std::string(kTokenService) + "/c1");
  EXPECT_EQ(certs[0]["issuedAt"], issued);
  EXPECT_EQ(certs[0]["expiresAt"], load_company_token(store(), "c1")->expires_at);
  EXPECT_EQ(certs[0]["refreshableUntil"], issued + 365 * 24 * 3600);
  EXPECT_EQ(certs[0]["isActive"], true);
  EXPECT_EQ(certs[0]["lastRefreshedAt"], nullptr);

  // A renewed authorisation sends no event and renews the same row.
  EXPECT_EQ(call("anaf_refresh_certificate", company()), true);
  browser.get();
  EXPECT_EQ(events().events().size(), 1u);
  EXPECT_EQ(fake.grants("authorization_code"), 2);
  certs = call("anaf_get_certificates", company());
  ASSERT_EQ(certs.size(), 1u) << certs;
  EXPECT_EQ(certs[0]["lastRefreshedAt"], issued);

  // Revoked, the row stays listed as inactive; a new connection makes it active again.
  call("anaf_revoke_certificate", company());
  EXPECT_EQ(call("anaf_get_certificates", company())[0]["isActive"], false);
  EXPECT_FALSE(spv_enabled());
  EXPECT_EQ(call("anaf_authorize", company()), true);
  browser.get();
  EXPECT_EQ(call("anaf_get_certificates", company())[0]["isActive"], true);
  EXPECT_TRUE(spv_enabled());
}

TEST_F(AuthCommands, AuthenticatedOnlyWhileTheTokenHasAMinuteLeft) {
  EXPECT_EQ(call("anaf_is_authenticated", company()), false);
  for (auto [left, expected] : {std::pair{61, true}, std::pair{60, false}, std::pair{-1, false}}) {
    ASSERT_TRUE(save_company_token(store(), "c1", {"a", "r", clock->now_unix() + left}).ok());
    EXPECT_EQ(call("anaf_is_authenticated", company()), expected) << left;
  }
}

TEST_F(AuthCommands, RevokeForgetsLocallyAndLogoutAtTheAuthorityToo) {
  for (const char* command : {"anaf_revoke_certificate", "anaf_logout"})
    EXPECT_EQ(refusal(command, {{"companyId", "nobody"}}), "NotFound: Înregistrare inexistentă")
        << command;
  ASSERT_TRUE(save_company_token(store(), "c1", {"at-1", "rt-1", clock->now_unix() + 999}).ok());
  EXPECT_TRUE(call("anaf_revoke_certificate", company()).is_null());
  EXPECT_FALSE(load_company_token(store(), "c1").has_value());
  auto conn = db.pool->acquire();
  auto st = conn->prepare("SELECT spv_enabled FROM companies WHERE id = 'c1'");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.int64(0), 0);
  EXPECT_TRUE(call("anaf_revoke_certificate", company()).is_null());
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(call("anaf_get_certificates", company()), util::Json::array());

  // Logout without tokens sends nothing; with tokens it revokes both, then forgets them.
  EXPECT_TRUE(call("anaf_logout", company()).is_null());
  EXPECT_TRUE(fake.requests().empty());
  ASSERT_TRUE(save_company_token(store(), "c1", {"at-2", "rt-2", clock->now_unix() + 999}).ok());
  EXPECT_TRUE(call("anaf_logout", company()).is_null());
  const auto revoked = fake.requests_to("/anaf-oauth2/v1/revoke");
  ASSERT_EQ(revoked.size(), 2u);
  EXPECT_EQ(revoked[0].param("token"), "at-2");
  EXPECT_EQ(revoked[1].param("token"), "rt-2");
  EXPECT_FALSE(load_company_token(store(), "c1").has_value());

  // An unreachable authority does not keep the tokens.
  ASSERT_TRUE(save_company_token(store(), "c1", {"at-3", "rt-3", clock->now_unix() + 999}).ok());
  fake.always("POST", "/anaf-oauth2/v1/revoke", {.drop = true});
  EXPECT_TRUE(call("anaf_logout", company()).is_null());
  EXPECT_FALSE(load_company_token(store(), "c1").has_value());
}

TEST_F(AuthCommands, CertificatesListNewestFirst) {
  auto conn = db.pool->acquire();
  conn->exec(
      "INSERT INTO certificates (id, company_id, keychain_ref, issued_at, expires_at, "
      "refreshable_until, last_used_at, created_at, updated_at) VALUES "
      "('k1', 'c1', 'ref-1', 1, 2, 3, NULL, 10, 10), ('k2', 'c1', 'ref-2', 4, 5, 6, 7, 20, 20)");
  const util::Json list = call("anaf_get_certificates", company());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].dump(),
            R"({"id":"k2","companyId":"c1","keychainRef":"ref-2","issuedAt":4,"expiresAt":5,)"
            R"("refreshableUntil":6,"isActive":true,"lastRefreshedAt":null,"lastUsedAt":7,)"
            R"("createdAt":20,"updatedAt":20})");
  call("anaf_revoke_certificate", company());
  EXPECT_EQ(call("anaf_get_certificates", company())[1]["isActive"], false);
}

}  // namespace
}  // namespace tovanel::anaf
