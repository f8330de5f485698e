// The e-Factura upload and status calls against the loopback fake of the authority: how
// every kind of answer (or no answer) is classified, the request the authority receives,
// and the waits of the retries in virtual time.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "anaf/upload.hpp"

#include <unistd.h>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "anaf/status.hpp"
#include "support/anaf_fake.hpp"
#include "support/test_env.hpp"

namespace tovanel::anaf {
namespace {

using std::chrono::seconds;
using testing::AnafFake;
using testing::FakeReply;
using testing::ScopedEnv;

constexpr const char* kUploadPath = "/test/FCTEL/rest/upload";
constexpr const char* kStatusPath = "/test/FCTEL/rest/stareMesaj";
constexpr const char* kNotSentPrefix = "Conectare la ANAF eșuată (factura NU a fost trimisă): ";
constexpr const char* kAmbiguousPrefix =
    "Comunicare ANAF întreruptă în timpul trimiterii (rezultat necunoscut): ";
constexpr const char* kInvalidPrefix = "Răspuns ANAF invalid la un status de succes";

std::string xml_header(const std::string& inside) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<header "
         "xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" " +
         inside;
}

class Upload : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.use(clock);
    fake.add_access_token("tok");
  }
  void TearDown() override { set_endpoints({}); }

  Outcome<std::string, UploadError> upload(const std::string& cif = "RO 11223342") {
    return upload_invoice(anaf_base_url(true), "tok", cif, "<Invoice/>");
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST_F(Upload, AcceptedFileAndTheRequestTheAuthorityReceives) {
  const auto index = upload();
  ASSERT_TRUE(index) << index.error().message;
  EXPECT_FALSE(index->empty());
  const auto seen = fake.requests_to(kUploadPath);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].param("standard"), "UBL");
  EXPECT_EQ(seen[0].param("cif"), "11223342");  // digits only
  EXPECT_EQ(seen[0].authorization(), "Bearer tok");
  EXPECT_EQ(seen[0].file_name, "factura.xml");
  EXPECT_EQ(seen[0].file_content_type, "text/xml");
  EXPECT_EQ(seen[0].file_content, "<Invoice/>");
}

TEST_F(Upload, EveryAnswerIsClassified) {
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
    UploadErrorKind kind;
    std::string message;  // a prefix
    std::size_t requests;
    std::vector<std::chrono::milliseconds> waits;
  };
  const Case cases[] = {
      {"dropped after the request was read",
       {{.drop = true}},
       UploadErrorKind::Ambiguous,
       kAmbiguousPrefix,
       1,
       {}},
      {"200 with the authority's refusal",
       {{.body = xml_header("ExecutionStatus=\"1\"><Errors errorMessage=\"CIF introdus= 123a nu "
                            "este un numar\"/></header>"),
         .content_type = "application/xml"}},
       UploadErrorKind::Failed,
       "ANAF a respins factura: CIF introdus= 123a nu este un numar",
       1,
       {}},
      {"200 with a number for the index",
       {{.body = R"({"dateResponse":{"index_incarcare":4567}})"}},
       UploadErrorKind::Ambiguous,
       kInvalidPrefix,
       1,
       {}},
      {"200 with an empty body", {{.body = ""}}, UploadErrorKind::Ambiguous, kInvalidPrefix, 1, {}},
      {"401", {{.status = 401}}, UploadErrorKind::Failed, "ANAF_UNAUTHORIZED", 1, {}},
      {"400",
       {{.status = 400, .body = "secret body"}},
       UploadErrorKind::Failed,
       "Eroare comunicare ANAF (400 Bad Request). Reîncercați sau contactați suportul.",
       1,
       {}},
      {"503 four times",
       {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}},
       UploadErrorKind::Failed,
       "Eroare server ANAF (503 Service Unavailable). Serviciul poate fi temporar indisponibil.",
       4,
       {seconds(2), seconds(8), seconds(30)}},
      {"429 four times",
       {{.status = 429},
        {.status = 429, .headers = {{"Retry-After", "300"}}},
        {.status = 429, .headers = {{"Retry-After", "0"}}},
        {.status = 429}},
       UploadErrorKind::Failed,
       "Limita ANAF depășită (429). Așteptați câteva minute și reîncercați.",
       4,
       {seconds(5), seconds(60), seconds(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_scripts();
    const std::size_t before = fake.requests_to(kUploadPath).size();
    const std::size_t waits_before = clock->sleeps().size();
    fake.script("POST", kUploadPath, c.replies);
    const auto result = upload();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_TRUE(result.error().message.starts_with(c.message)) << result.error().message;
    EXPECT_EQ(result.error().message.find("secret body"), std::string::npos);
    EXPECT_EQ(fake.requests_to(kUploadPath).size() - before, c.requests);
    const auto sleeps = clock->sleeps();
    const std::vector<std::chrono::milliseconds> waits(sleeps.begin() + waits_before, sleeps.end());
    EXPECT_EQ(waits, c.waits);
  }
}

TEST_F(Upload, RetriesEndInSuccess) {
  fake.script("POST", kUploadPath,
              {{.status = 503},
               {.status = 503},
               {.status = 503},
               {.status = 429},
               {.status = 429},
               {.status = 429}});
  const auto index = upload();
  ASSERT_TRUE(index) << index.error().message;
  EXPECT_EQ(fake.requests_to(kUploadPath).size(), 7u);
}

TEST_F(Upload, NothingReachesTheAuthority) {
  set_endpoints({"https://127.0.0.1:" + std::to_string(testing::unused_loopback_port()),
                 fake.base_url(), fake.ca_file(), clock});
  auto result = upload();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, UploadErrorKind::NotSent);
  EXPECT_TRUE(result.error().message.starts_with(kNotSentPrefix)) << result.error().message;

  // A server whose certificate another authority issued, in every pin mode.
  AnafFake foreign;
  set_endpoints({foreign.base_url(), fake.base_url(), fake.ca_file(), clock});
  for (const char* mode : {"off", "report", "enforce"}) {
    SCOPED_TRACE(mode);
    ScopedEnv pin_mode("ANAF_PIN_MODE", mode);
    ScopedEnv pins("ANAF_CERT_PINS", foreign.leaf_pin());
    result = upload();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UploadErrorKind::NotSent);
    EXPECT_TRUE(result.error().message.starts_with(kNotSentPrefix)) << result.error().message;
  }
  // A pin that does not match the authority's chain, enforced: not sent either.
  fake.use(clock);
  ScopedEnv pin_mode("ANAF_PIN_MODE", "enforce");
  ScopedEnv pins("ANAF_CERT_PINS", foreign.root_pin());
  result = upload();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, UploadErrorKind::NotSent);
  EXPECT_TRUE(foreign.requests().empty());
  EXPECT_TRUE(fake.requests_to(kUploadPath).empty());
}

TEST_F(Upload, StatusAnswers) {
  struct Case {
    const char* state;
    std::optional<std::string> download_index;
  };
  const Case cases[] = {{"ok", "779"}, {"nok", "779"}, {"in prelucrare", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    fake.set_upload_state("77", c.state);
    const auto status = check_upload_status(anaf_base_url(true), "tok", "77");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->stare, c.state);
    EXPECT_EQ(status->index_incarcare, c.download_index);
  }
  EXPECT_EQ(fake.requests_to(kStatusPath).back().param("id_incarcare"), "77");

  fake.script("GET", kStatusPath,
              {{.status = 429}, {.status = 429}, {.status = 429}, {.status = 429}});
  auto status = check_upload_status(anaf_base_url(true), "tok", "77");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "ANAF check_status rate-limited (429)");
  fake.script("GET", kStatusPath, {{.status = 401}});
  status = check_upload_status(anaf_base_url(true), "tok", "77");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "ANAF_UNAUTHORIZED");
  fake.script("GET", kStatusPath, {{.status = 200, .body = R"({"descriere":"x"})"}});
  status = check_upload_status(anaf_base_url(true), "tok", "77");
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().starts_with("JSON status invalid: ")) << status.error();
}

}  // namespace
}  // namespace tovanel::anaf
