// The download of a file the authority keeps under an id, against the loopback fake.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "anaf/download.hpp"

#include <gtest/gtest.h>

#include "support/anaf_fake.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;
using testing::FakeReply;

constexpr const char* kPath = "/test/FCTEL/rest/descarcare";
constexpr const char* kTooLarge = "Răspuns SPV prea mare (peste 25 MiB) — descărcare respinsă.";

class Download : public ::testing::Test {
 protected:
  void SetUp() override { fake.use(clock); }
  void TearDown() override { set_endpoints({}); }

  Outcome<std::string> download(const std::string& id = "42") {
    return download_message(anaf_base_url(true), "tok", id);
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST_F(Download, AnswersTheBytesOrTheFailureText) {
  const std::string zip("PK\x03\x04\x00\xff", 6);
  struct Case {
    const char* name;
    std::vector<FakeReply> replies;
    std::optional<std::string> bytes;
    std::string failure;
  };
  const Case cases[] = {
      {"the file", {{.body = zip, .content_type = "application/zip"}}, zip, ""},
      {"exactly 25 MiB",
       {{.body = std::string(kMaxDownloadBytes, 'z')}},
       std::string(kMaxDownloadBytes, 'z'),
       ""},
      {"a byte over 25 MiB",
       {{.body = std::string(kMaxDownloadBytes + 1, 'z')}},
       std::nullopt,
       kTooLarge},
      {"the authority's refusal in a 200",
       {{.body = R"({"eroare":"Id descarcare introdus= 4a nu este un numar intreg","titlu":"x"})"}},
       std::nullopt,
       "ANAF: Id descarcare introdus= 4a nu este un numar intreg"},
      {"refused token", {{.status = 401}}, std::nullopt, "ANAF_UNAUTHORIZED"},
      {"other status",
       {{.status = 404, .body = "{}"}},
       std::nullopt,
       "Eroare comunicare ANAF (404 Not Found). Reîncercați sau contactați suportul."},
      {"rate-limited four times",
       std::vector<FakeReply>(4, FakeReply{.status = 429, .headers = {{"Retry-After", "2"}}}),
       std::nullopt, "ANAF download rate-limited (429)"},
      {"no answer", {{.drop = true}}, std::nullopt, "Download request eșuat: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.script("GET", kPath, c.replies);
    const auto got = download();
    if (c.bytes) {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, *c.bytes);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_TRUE(got.error().starts_with(c.failure)) << got.error();
    }
    fake.clear_scripts();
  }
}

TEST_F(Download, TheIdIsPercentEncodedAndTheTokenSent) {
  fake.script("GET", kPath, {{.body = "x"}});
  ASSERT_TRUE(download("12&id=13").ok());
  const auto seen = fake.requests_to(kPath);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].params.count("id"), 1u);
  EXPECT_EQ(seen[0].param("id"), "12&id=13");
  EXPECT_EQ(seen[0].authorization(), "Bearer tok");
}

}  // namespace
}  // namespace tovanel::anaf
