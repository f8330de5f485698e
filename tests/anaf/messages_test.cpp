// The message listings and the download against the loopback fake.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "anaf/messages.hpp"

#include <gtest/gtest.h>

#include "anaf/download.hpp"
#include "support/anaf_fake.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;
using testing::FakeReply;

constexpr const char* kList = "/test/FCTEL/rest/listaMesajePaginatieFactura";

std::string page_of(const std::vector<std::string>& ids) {
  std::string out = R"({"numar_inregistrari_in_pagina":1,"mesaje":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ",";
    out += R"({"data_creare":"202501151030","cif":"12345674","id_solicitare":"5001",)"
           R"("detalii":"Factura cu id_incarcare=5001","tip":"FACTURA PRIMITA","id":")" +
           ids[i] + "\"}";
  }
  return out + "]}";
}

class Messages : public ::testing::Test {
 protected:
  Messages() {
    fake.use(clock);
    fake.add_access_token("tok");
  }
  ~Messages() override { set_endpoints({}); }

  Outcome<std::vector<SpvMessageRaw>> list() {
    return list_messages_typed(anaf_base_url(true), "tok", "RO12345674", "P", 60);
  }
  std::vector<std::string> ids(const std::vector<SpvMessageRaw>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.id);
    return out;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST_F(Messages, PagesAreReadUntilAnEmptyOneInOrder) {
  fake.script("GET", kList,
              {{.body = page_of({"1", "2"})},
               {.body = page_of({"3"})},
               {.body = page_of({"4"})},
               {.body = R"({"mesaje":[],"eroare":"Nu exista mesaje"})"}});
  auto listed = list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(ids(*listed), (std::vector<std::string>{"1", "2", "3", "4"}));
  const auto seen = fake.requests_to(kList);
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].param("pagina"), std::to_string(i + 1));
    // Sixty days back in milliseconds, a minute inside the authority's limit.
    EXPECT_EQ(seen[i].param("endTime"), std::to_string(clock->now_unix() * 1000));
    EXPECT_EQ(seen[i].param("startTime"),
              std::to_string((clock->now_unix() - 60 * 86'400 + 60) * 1000));
    EXPECT_EQ(seen[i].param("cif"), "12345674");
    EXPECT_EQ(seen[i].param("filtru"), "P");
    EXPECT_EQ(seen[i].authorization(), "Bearer tok");
  }
  const SpvMessageRaw& first = (*listed)[0];
  EXPECT_EQ(first.tip, "FACTURA PRIMITA");
  EXPECT_EQ(first.data_creare, "202501151030");
  EXPECT_EQ(first.id_solicitare, "5001");
}

TEST_F(Messages, AFirstPageWithoutMessagesEndsAfterOneRequest) {
  for (const char* body :
       {R"({"mesaje":[]})", R"({"eroare":"Nu exista mesaje in ultimele 60 zile"})",
        R"({"mesaje":null})"}) {
    SCOPED_TRACE(body);
    fake.clear_scripts();
    const auto before = fake.requests_to(kList).size();
    fake.script("GET", kList, {{.body = body}});
    auto listed = list();
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_TRUE(listed->empty());
    EXPECT_EQ(fake.requests_to(kList).size(), before + 1);
  }
}

TEST_F(Messages, TheDescribedListingFindsTheCompanysMessagesOfTheType) {
  // No script: the fake answers as the interface description has it, 501 messages on two
  // pages, and past the last page it refuses.
  for (int i = 0; i < 501; ++i)
    fake.add_message({.id = std::to_string(4000 + i),
                      .tip = "FACTURA PRIMITA",
                      .data_creare = "202701100800",
                      .cif = "12345674"});
  fake.add_message(
      {.id = "9", .tip = "FACTURA TRIMISA", .data_creare = "202701100800", .cif = "12345674"});
  fake.add_message(
      {.id = "8", .tip = "FACTURA PRIMITA", .data_creare = "202701100800", .cif = "99999999"});
  fake.add_message({.id = "7",
                    .tip = "FACTURA PRIMITA",
                    .data_creare = "202610010800",
                    .cif = "12345674"});  // before the 60 days
  auto listed = list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 501u);
  EXPECT_EQ(fake.requests_to(kList).size(), 2u);
  auto sent = list_messages_typed(anaf_base_url(true), "tok", "RO12345674", "T", 7);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(ids(*sent), std::vector<std::string>{"9"});
}

TEST_F(Messages, TheAuthoritysRefusalIsAFailureAndNoMessagesIsAnEmptyList) {
  fake.script("GET", kList,
              {{.body = R"({"eroare":"Nu aveti drept in SPV pentru CIF=12345674","titlu":"x"})"}});
  auto listed = list();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(),
            "ANAF a refuzat lista de mesaje: Nu aveti drept in SPV pentru CIF=12345674");
  auto refused = list_messages_typed(anaf_base_url(true), "tok", "RO12345674", "F", 60);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Eroare comunicare ANAF (400 Bad Request). Reîncercați sau "
            "contactați suportul.");
}

TEST_F(Messages, OptionalFieldsMayBeAbsentOrNull) {
  fake.script("GET", kList,
              {{.body = R"({"mesaje":[{"id":"a","tip":"T","data_creare":"1","cif":"1"},)"
                        R"({"id":"b","tip":"T","data_creare":"1","cif":"1","id_solicitare":null,)"
                        R"("detalii":null,"extra":5}]})"},
               {.body = "{}"}});
  auto listed = list();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  for (const auto& m : *listed) {
    EXPECT_FALSE(m.id_solicitare);
    EXPECT_FALSE(m.detalii);
  }
}

TEST_F(Messages, AServerThatNeverEndsIsCutAtTheMaximumPageCount) {
  fake.always("GET", kList, {.body = page_of({"same"})});
  auto listed = list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), kMaxMessagePages);
  EXPECT_EQ(fake.requests_to(kList).size(), kMaxMessagePages);
}

TEST_F(Messages, AFailingPageDiscardsThePagesBefore) {
  struct Case {
    const char* name;
    FakeReply failing;
    std::size_t at_page;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"message without tip",
       {.body = R"({"mesaje":[{"id":"x","data_creare":"1","cif":"1"}]})"},
       2,
       "JSON messages invalid la pagina 2: mesaje[0]: missing field `tip`"},
      {"numeric id",
       {.body = R"({"mesaje":[{"id":7,"tip":"F","data_creare":"1","cif":"1"}]})"},
       2,
       "JSON messages invalid la pagina 2: mesaje[0]: invalid type for `id`: expected a string"},
      {"401", {.status = 401, .body = "{}"}, 3, "ANAF_UNAUTHORIZED"},
      {"404",
       {.status = 404, .body = "{}"},
       2,
       "Eroare comunicare ANAF (404 Not Found). Reîncercați sau contactați suportul."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_scripts();
    std::vector<FakeReply> replies;
    for (std::size_t p = 1; p < c.at_page; ++p) replies.push_back({.body = page_of({"ok"})});
    replies.push_back(c.failing);
    fake.script("GET", kList, replies);
    auto listed = list();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), c.error);
  }
}

TEST_F(Messages, RetriesFollowTheSharedPolicyPerPage) {
  // A 429 then a page; the next page starts with fresh counters and three 503s then a page.
  fake.script("GET", kList,
              {{.status = 429, .headers = {{"Retry-After", "7"}}},
               {.body = page_of({"1"})},
               {.status = 503},
               {.status = 503},
               {.status = 503},
               {.body = "{}"}});
  auto listed = list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 1u);
  using std::chrono::seconds;
  EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{seconds(7), seconds(2),
                                                                     seconds(8), seconds(30)}));

  fake.script("GET", kList, {{.status = 503}, {.status = 503}, {.status = 503}, {.status = 503}});
  listed = list();
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(),
            "Eroare server ANAF (503 Service Unavailable). Serviciul poate fi temporar "
            "indisponibil.");
}

TEST_F(Messages, DownloadSendsTheIdAsOneSegmentAndCapsTheAnswer) {
  // The fake sees the query decoded: "a%2Fb%20c" arrives as one id "a/b c".
  fake.script("GET", "/test/FCTEL/rest/descarcare?id=a/b c",
              {{.body = "PK-bytes", .content_type = "application/zip"}});
  auto zip = download_message(anaf_base_url(true), "tok", "a/b c");
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ(*zip, "PK-bytes");

  const std::string exact(kMaxDownloadBytes, 'z');
  fake.script("GET", "/test/FCTEL/rest/descarcare?id=big",
              {{.body = exact, .content_type = "application/zip"},
               {.body = exact + "z", .content_type = "application/zip"}});
  zip = download_message(anaf_base_url(true), "tok", "big");
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ(zip->size(), kMaxDownloadBytes);
  zip = download_message(anaf_base_url(true), "tok", "big");
  ASSERT_FALSE(zip);
  EXPECT_EQ(zip.error(), "Răspuns SPV prea mare (peste 25 MiB) — descărcare respinsă.");

  fake.script("GET", "/test/FCTEL/rest/descarcare?id=gone", {{.status = 404}});
  zip = download_message(anaf_base_url(true), "tok", "gone");
  ASSERT_FALSE(zip);
  EXPECT_EQ(zip.error(),
            "Eroare comunicare ANAF (404 Not Found). Reîncercați sau contactați suportul.");
}

TEST(SpvCategory, FirstMatchingWordOfTheUpperCasedTypeWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"FACTURA PRIMITA", "factura"},
      {"Erori factura", "factura"},
      {"Somatie", "somatie"},
      {"RECIPISA", "recipisa"},
      {"Decizie de impunere", "decizie"},
      {"Notificare", "notificare"},
      {"Mesaj", "altele"},
      {"Notificare privind factura", "notificare"},
      {"", "altele"},
  };
  for (const auto& [tip, category] : cases) EXPECT_EQ(spv_category(tip), category) << tip;
}

}  // namespace
}  // namespace tovanel::anaf
