// The tax authority's transport against the loopback fake: TLS with its own CA, the pin
// modes, redirects, the request policy's retries in virtual time, and failure texts.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <unistd.h>

#include <fstream>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "anaf/client.hpp"
#include "anaf/pinning.hpp"
#include "support/anaf_fake.hpp"
#include "support/test_env.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;
using testing::FakeReply;
using testing::ScopedEnv;

struct PinEnv {
  PinEnv(std::optional<std::string> mode, std::optional<std::string> disable,
         std::optional<std::string> pins)
      : mode_("ANAF_PIN_MODE", std::move(mode)),
        disable_("ANAF_PIN_DISABLE", std::move(disable)),
        pins_("ANAF_CERT_PINS", std::move(pins)) {}
  ScopedEnv mode_, disable_, pins_;
};

class Transport : public ::testing::Test {
 protected:
  void SetUp() override { fake.use(clock); }
  void TearDown() override { set_endpoints({}); }

  Outcome<HttpResponse, SendError> get(const std::string& path) {
    return build_anaf_http_client(30).send({.method = "GET", .url = fake.base_url() + path});
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST(PinConfigTest, EnvironmentGivesModeAndPins) {
  const std::string valid = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  struct Case {
    std::optional<std::string> mode, disable, pins;
    PinMode expected;
    std::size_t pin_count;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, PinMode::Off, 1},
      {"  Enforce ", std::nullopt, valid, PinMode::Enforce, 2},
      {"REPORT", std::nullopt, std::nullopt, PinMode::Report, 1},
      {"off", std::nullopt, std::nullopt, PinMode::Off, 1},
      {"yes", std::nullopt, std::nullopt, PinMode::Off, 1},
      {"enforce", "1", std::nullopt, PinMode::Off, 1},
      {"enforce", "true", std::nullopt, PinMode::Enforce, 1},
      {"enforce", " 1", std::nullopt, PinMode::Enforce, 1},
      // Blank and empty pieces skipped, "abc" refused, the valid pin kept.
      {std::nullopt, std::nullopt, " ,abc," + valid + ",", PinMode::Off, 2},
      // The built-in pin is not added twice; duplicates of others are kept.
      {std::nullopt, std::nullopt, std::string(kBuiltinPin) + "," + valid + "," + valid,
       PinMode::Off, 3},
      // Decodes but is not canonical (non-zero trailing bits).
      {std::nullopt, std::nullopt, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB=", PinMode::Off, 1},
  };
  for (const auto& c : cases) {
    PinEnv env(c.mode, c.disable, c.pins);
    const PinConfig config = read_pin_config();
    EXPECT_EQ(config.mode, c.expected) << c.mode.value_or("-") << " / " << c.pins.value_or("-");
    EXPECT_EQ(config.pins.size(), c.pin_count) << c.pins.value_or("-");
    EXPECT_EQ(config.pins.back() == kBuiltinPin || config.pins.front() == kBuiltinPin, true);
  }
}

TEST(PinConfigTest, DebugTextHidesThePins) {
  PinningVerifier v(PinMode::Enforce, {"secret-pin-a", "secret-pin-b"});
  EXPECT_EQ(v.debug_text(), "PinningVerifier { mode: Enforce, pin_count: 2 }");
}

TEST(SpkiTest, MalformedCertificatesYieldNoPin) {
  AnafFake fake;
  // The fake's pins come from real DER certificates and match OpenSSL's own SPKI encoding.
  EXPECT_EQ(fake.leaf_pin().size(), 44u);
  EXPECT_NE(fake.leaf_pin(), fake.intermediate_pin());
  const std::string_view bad[] = {
      std::string_view("", 0),
      std::string_view("\x30\x00", 2),                      // zero-length SEQUENCE
      std::string_view("\x31\x03\x30\x01\x00", 5),          // not a SEQUENCE
      std::string_view("\x30\x85\x00\x00\x00\x00\x01", 7),  // five length bytes
      std::string_view("\x30\x05\x30\x03\x02\x01", 6),      // runs past its parent
  };
  for (auto der : bad) EXPECT_FALSE(certificate_pin(der).has_value());
}

// Every mode against the fake: which connections go through and which are refused.
TEST_F(Transport, PinModesDecideTheConnection) {
  const std::string other = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBA=";
  struct Case {
    const char* name;
    std::optional<std::string> mode, pins;
    bool connects;
    const char* refusal_part;
  } cases[] = {
      {"off", std::nullopt, std::nullopt, true, nullptr},
      {"report, no match", "report", other, true, nullptr},
      {"enforce, one pin only", "enforce", std::nullopt, false, "needs at least 2 valid pins"},
      {"enforce, two pins, no match", "enforce", other, false, "no SPKI pin matched for host"},
      {"enforce, leaf matches", "enforce", fake.leaf_pin(), true, nullptr},
      {"enforce, intermediate matches", "enforce", fake.intermediate_pin(), true, nullptr},
  };
  fake.always("GET", "/ping", {.status = 200, .body = "pong"});
  for (const auto& c : cases) {
    PinEnv env(c.mode, std::nullopt, c.pins);
    auto sent = get("/ping");
    EXPECT_EQ(sent.ok(), c.connects) << c.name << ": " << (sent ? "" : sent.error().text);
    if (!sent.ok() && c.refusal_part) {
      EXPECT_NE(sent.error().text.find(c.refusal_part), std::string::npos) << sent.error().text;
      EXPECT_TRUE(sent.error().never_connected) << c.name;
    }
  }
  // The one-pin refusal sent nothing at all; the rejected handshake never reached a route.
  EXPECT_EQ(fake.requests_to("/ping").size(), 4u);
}

TEST_F(Transport, PinRejectionNamesTheComputedPins) {
  PinEnv env("enforce", std::nullopt, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBA=");
  auto sent = get("/ping");
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().text.find("(computed: [\"" + fake.leaf_pin() + "\", \"" +
                                   fake.intermediate_pin() + "\"])"),
            std::string::npos)
      << sent.error().text;
  EXPECT_NE(sent.error().text.find("host '<non-dns>'"), std::string::npos);
}

// A chain the platform refuses fails in every mode, whatever the pins say.
TEST_F(Transport, ForeignCertificateAuthorityIsRefusedInEveryMode) {
  set_endpoints({fake.base_url(), fake.base_url(), std::nullopt, clock});
  for (const char* mode : {"off", "report", "enforce"}) {
    PinEnv env(mode, std::nullopt, fake.leaf_pin());
    auto sent = get("/ping");
    ASSERT_FALSE(sent.ok()) << mode;
    EXPECT_TRUE(sent.error().never_connected) << mode;
    EXPECT_EQ(sent.error().text.find("ANAF_PIN_ENFORCE"), std::string::npos) << sent.error().text;
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Transport, ClosedPortNeverConnectsAndADropIsAmbiguous) {
  const int closed_port = testing::unused_loopback_port();
  auto refused = build_anaf_http_client(30).send(
      {.url = "https://127.0.0.1:" + std::to_string(closed_port) + "/x"});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().never_connected);

  fake.script("POST", "/drop", {{.drop = true}});
  auto dropped = build_anaf_http_client(30).send(
      {.method = "POST", .url = fake.base_url() + "/drop", .body = "<x/>"});
  ASSERT_FALSE(dropped.ok());
  EXPECT_FALSE(dropped.error().never_connected) << dropped.error().text;
  EXPECT_EQ(fake.requests_to("/drop").size(), 1u);
}

TEST_F(Transport, TimeOutCountsAsConnected) {
  fake.script("GET", "/slow", {{.delay = std::chrono::milliseconds(1500)}});
  ClientConfig config;
  config.timeout = std::chrono::milliseconds(300);
  config.ca_file = fake.ca_file();
  auto sent = HttpClient(config).send({.url = fake.base_url() + "/slow"});
  ASSERT_FALSE(sent.ok());
  EXPECT_FALSE(sent.error().never_connected);
}

// Credentials go to the first host only, and a redirect never leaves https.
TEST_F(Transport, RedirectsKeepCredentialsAndHttps) {
  AnafFake other;
  fake.script("GET", "/moved",
              {{.status = 302, .headers = {{"Location", other.base_url() + "/here"}}}});
  other.always("GET", "/here", {.status = 200, .body = "ok"});
  // Both fakes share no CA; trust the second through a bundle of both.
  const std::string bundle = (std::filesystem::temp_directory_path() / "anaf-two-cas.pem").string();
  {
    std::ofstream out(bundle);
    for (const auto* f : {&fake, &other}) out << std::ifstream(f->ca_file()).rdbuf();
  }
  ClientConfig config;
  config.ca_file = bundle;
  HttpClient http(config);
  auto sent = http.send({.url = fake.base_url() + "/moved", .bearer_token = "secret-token"});
  ASSERT_TRUE(sent.ok()) << sent.error().text;
  EXPECT_EQ(sent->status, 200);
  EXPECT_EQ(fake.requests_to("/moved").at(0).authorization(), "Bearer secret-token");
  EXPECT_EQ(other.requests_to("/here").at(0).authorization(), "");

  httplib::Server plain;
  plain.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("x", "text/plain");
  });
  const int plain_port = plain.bind_to_any_port("127.0.0.1");
  std::thread t([&] { plain.listen_after_bind(); });
  fake.script(
      "GET", "/downgrade",
      {{.status = 301,
        .headers = {{"Location", "http://127.0.0.1:" + std::to_string(plain_port) + "/"}}}});
  auto downgraded = http.send({.url = fake.base_url() + "/downgrade", .bearer_token = "t"});
  plain.stop();
  t.join();
  std::filesystem::remove(bundle);
  EXPECT_FALSE(downgraded.ok());
}

TEST(RetryAfterTest, HeaderValues) {
  struct Case {
    std::optional<std::string> value;
    std::uint64_t seconds;
  } cases[] = {{std::nullopt, 5},
               {"", 5},
               {"7", 7},
               {"+7", 7},
               {"0", 0},
               {"120", 60},
               {"3600", 60},
               {"+", 5},
               {"-", 5},
               {"-3", 5},
               {" 7", 5},
               {"7a", 5},
               {"Wed, 21 Oct 2026 07:28:00 GMT", 5},
               {"99999999999999999999999", 5},
               {"\x7f", 5}};
  for (const auto& c : cases) {
    HttpResponse r;
    if (c.value) r.headers.emplace_back("retry-after", *c.value);
    EXPECT_EQ(retry_after_seconds(r), c.seconds) << c.value.value_or("(none)");
  }
}

TEST(StatusTextTest, StandardPhraseOrUnknown) {
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(AnafErrorJsonTest, TakesErrorMessageElseMessage) {
  EXPECT_EQ(parse_anaf_error_json(
                R"([{"errorMessage":"A"},{"message":"B"},5,{"errorMessage":null,"message":"C"}])"),
            (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(parse_anaf_error_json("not json").empty());
}

CallPolicy status_policy() {
  return {.send_failure = "Status request eșuat: {}",
          .rate_limit = "ANAF check_status rate-limited (429)",
          .server_error_log = "ANAF check_status server error",
          .other_error_log = "ANAF status error"};
}

// Retries of one logical request in virtual time: the waits slept and the final result.
TEST_F(Transport, RetryLadderInVirtualTime) {
  using std::chrono::seconds;
  const std::string path = "/test/FCTEL/rest/stareMesaj";
  auto reply = [](int status, std::optional<std::string> retry_after = std::nullopt) {
    FakeReply r{.status = status, .body = "x"};
    if (retry_after) r.headers.emplace_back("Retry-After", *retry_after);
    return r;
  };
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
    std::vector<std::chrono::milliseconds> waits;
    std::optional<std::string> failure;  // none: success
    std::size_t requests;
  } cases[] = {
      {"429 x4",
       {reply(429, "7"), reply(429, "3600"), reply(429), reply(429)},
       {seconds(7), seconds(60), seconds(5)},
       "ANAF check_status rate-limited (429)",
       4},
      {"503 x4",
       {reply(503), reply(503), reply(503), reply(503)},
       {seconds(2), seconds(8), seconds(30)},
       "Eroare server ANAF (503 Service Unavailable). Serviciul poate fi temporar indisponibil.",
       4},
      {"mixed",
       {reply(429, "1"), reply(503), reply(429, "1"), reply(503), reply(200)},
       {seconds(1), seconds(2), seconds(1), seconds(8)},
       std::nullopt,
       5},
      {"404",
       {reply(404)},
       {},
       "Eroare comunicare ANAF (404 Not Found). Reîncercați sau contactați suportul.",
       1},
      {"401", {reply(401), reply(200)}, {}, "ANAF_UNAUTHORIZED", 1},
  };
  fake.add_access_token("tok");
  for (const auto& c : cases) {
    fake.clear_scripts();
    auto before = fake.requests_to(path).size();
    fake.script("GET", path, c.replies);
    auto local = std::make_shared<ManualClock>();
    AnafClient client = anaf_base_url(true);
    client.clock = local;
    auto answer =
        send_with_policy(client, {.url = client.base_url + "/FCTEL/rest/stareMesaj?id_incarcare=1"},
                         "tok", status_policy());
    EXPECT_EQ(local->sleeps(), c.waits) << c.name;
    if (c.failure) {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error().text, *c.failure) << c.name;
    } else {
      EXPECT_TRUE(answer.ok()) << c.name << ": " << answer.error().text;
    }
    EXPECT_EQ(fake.requests_to(path).size() - before, c.requests) << c.name;
  }
  for (const auto& r : fake.requests_to(path)) EXPECT_EQ(r.authorization(), "Bearer tok");
}

TEST_F(Transport, CallsWithoutRetriesAnswerErrorStatusesAtOnce) {
  fake.script("GET", "/spv", {{.status = 503}});
  AnafClient client = anaf_base_url(true);
  CallPolicy policy{
      .retries = false,
      .communication = "Eroare comunicare ANAF SPV ({}). Reîncercați sau contactați suportul."};
  auto answer = send_with_policy(client, {.url = fake.base_url() + "/spv"}, "tok", policy);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(
      answer.error().text,
      "Eroare comunicare ANAF SPV (503 Service Unavailable). Reîncercați sau contactați suportul.");
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(Transport, SendFailureEmbedsTheClientText) {
  PinEnv env("enforce", std::nullopt, std::nullopt);
  AnafClient client = anaf_base_url(true);
  auto answer = send_with_policy(client, {.url = client.base_url + "/FCTEL/rest/stareMesaj"}, "tok",
                                 status_policy());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().kind, CallFailure::Kind::Send);
  EXPECT_TRUE(answer.error().never_connected);
  EXPECT_EQ(answer.error().text.rfind("Status request eșuat: ANAF_PIN_ENFORCE", 0), 0u)
      << answer.error().text;
}

TEST_F(Transport, MultipartUploadCarriesTheFilePart) {
  fake.add_access_token("tok");
  AnafClient client = anaf_base_url(true);
  auto answer = send_with_policy(
      client,
      {.method = "POST",
       .url = client.base_url + "/FCTEL/rest/upload?standard=UBL&cif=" + url_encode("RO 123"),
       .file = FilePart{"file", "factura.xml", "text/xml", "<Invoice/>"}},
      "tok", {});
  ASSERT_TRUE(answer.ok()) << answer.error().text;
  EXPECT_NE(answer->body.find("index_incarcare=\""), std::string::npos);
  const auto seen = fake.requests_to("/test/FCTEL/rest/upload").at(0);
  EXPECT_EQ(seen.param("cif"), "RO 123");
  EXPECT_EQ(seen.file_name, "factura.xml");
  EXPECT_EQ(seen.file_content_type, "text/xml");
  EXPECT_EQ(seen.file_content, "<Invoice/>");
}

}  // namespace
}  // namespace tovanel::anaf
