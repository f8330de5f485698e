// e-Transport submission through the invoker against the loopback fake of the authority:
// what is sent, how each kind of answer ends, the refresh after a refused token, the UIT
// register; and the e-TVA request.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "anaf/etransport.hpp"
#include "anaf/etva.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "db/companies/companies.hpp"
#include "db/settings.hpp"
#include "support/anaf_fake.hpp"
#include "support/command_fixture.hpp"
#include "util/dates.hpp"

namespace tovanel::anaf {
namespace {

using testing::AnafFake;
using testing::FakeReply;
using util::Json;

constexpr const char* kTestUpload = "/test/ETRANSPORT/ws/v1/upload/ETRANSP/12345678/2";
constexpr const char* kProdUpload = "/prod/ETRANSPORT/ws/v1/upload/ETRANSP/12345678/2";

Json declaration(const std::string& operation = "30") {
  const Json loc = {
      {"codJudet", 12}, {"denumireLocalitate", "Cluj-Napoca"}, {"denumireStrada", "Str. Unirii"}};
  return {{"codDeclarant", "RO12345678"},
          {"codTipOperatiune", operation},
          {"goods",
           {{{"codScopOperatiune", "101"},
             {"denumireMarfa", "Mere"},
             {"cantitate", 10},
             {"codUnitateMasura", "KGM"},
             {"greutateBruta", 12.5}}}},
          {"partner", {{"codTara", "RO"}, {"denumire", " Client SRL "}}},
          {"transport",
           {{"nrVehicul", "CJ01ABC"},
            {"codTaraOrgTransport", "RO"},
            {"denumireOrgTransport", "Alfa SRL"},
            {"dataTransport", util::today_local_iso()}}},
          {"locStart", loc},
          {"locFinal", loc},
          {"documents", {{{"tipDocument", "20"}, {"numarDocument", "F1"}}}}};
}

FakeReply answer(const std::string& body, int status = 200) {
  return {.status = status, .body = body};
}

class Submit : public testing::CommandFixture {
 protected:
  Submit() {
    backend.login("admin");
    fake.use(clock);
    fake.set_oauth_client("my-client", "my-secret");
    db::CompanyFields f;
    f.legal_name = "Exemplu SRL";
    db::insert_company(*db.pool, "c1", " ro12345678 ", f, 100);
    db::upsert_setting(*db.pool, "anaf_oauth_client_id", "my-client");
    set_oauth_client_secret(backend.app().credentials(), "my-secret");
    fake.add_refresh_token("rt-1");
    EXPECT_TRUE(save_company_token(backend.app().credentials(), "c1",
                                   {"tok", "rt-1", clock->now_unix() + 3600})
                    .ok());
  }
  ~Submit() override { set_endpoints({}); }

  Json submit(Json decl = declaration(), bool test = true) {
    return {{"companyId", "c1"}, {"declaration", std::move(decl)}, {"testMode", test}};
  }
  Json registry() { return call("list_etransport_declarations", {{"companyId", "c1"}}); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AnafFake fake;
};

TEST_F(Submit, AcceptedDeclarationIsSentAsXmlAndItsUitRegistered) {
  fake.script("POST", kTestUpload,
              {answer(R"({"ExecutionStatus":0,"index_incarcare":"5001","UIT":"ABC"})")});
  EXPECT_EQ(call("etransport_submit", submit()),
            Json({{"index_incarcare", "5001"}, {"UIT", "ABC"}}));

  const auto seen = fake.requests_to(kTestUpload);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].authorization(), "Bearer tok");
  EXPECT_EQ(seen[0].headers.at("content-type"), "application/xml");
  EXPECT_TRUE(seen[0].body.starts_with("<?xml")) << seen[0].body;
  EXPECT_NE(seen[0].body.find("CJ01ABC"), std::string::npos);

  const Json rows = registry();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["uit"], "ABC");
  EXPECT_EQ(rows[0]["indexIncarcare"], "5001");
  EXPECT_EQ(rows[0]["partnerName"], " Client SRL ");  // as sent
  EXPECT_EQ(rows[0]["vehicle"], "CJ01ABC");
  EXPECT_EQ(rows[0]["testMode"], true);
  EXPECT_EQ(rows[0]["submittedAt"], clock->now_unix());
  EXPECT_EQ(rows[0]["expiresAt"].get<std::int64_t>() - rows[0]["submittedAt"].get<std::int64_t>(),
            5 * 86400);
}

TEST_F(Submit, ProductionWhenNotTestEvenWithTheTestSettingOn) {
  db::upsert_setting(*db.pool, "use_anaf_test_env", "1");
  fake.script("POST", kProdUpload, {answer(R"({"index_incarcare":77})")});
  EXPECT_EQ(call("etransport_submit", submit(declaration(" 70 "), false)),
            Json({{"index_incarcare", "77"}, {"UIT", nullptr}}));
  EXPECT_TRUE(fake.requests_to(kTestUpload).empty());
  const Json rows = registry();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0]["uit"].is_null());
  EXPECT_EQ(rows[0]["testMode"], false);
  EXPECT_EQ(rows[0]["codTipOperatiune"], " 70 ");
  // Intra-community acquisitions keep their UIT for 15 days.
  EXPECT_EQ(rows[0]["expiresAt"].get<std::int64_t>() - rows[0]["submittedAt"].get<std::int64_t>(),
            15 * 86400);
}

TEST_F(Submit, InvalidDeclarationReachesNeitherTheAuthorityNorTheRegister) {
  Json d = declaration();
  d["goods"] = Json::array();
  d["transport"]["nrVehicul"] = " ";
  const std::string refused = refusal("etransport_submit", submit(d));
  EXPECT_TRUE(refused.starts_with("Validation: Date invalide: Declarație e-Transport invalidă: "))
      << refused;
  EXPECT_NE(refused.find("; "), std::string::npos) << refused;
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(registry().empty());
}

TEST_F(Submit, RefusedTokenIsRefreshedOnceThenTheSecondAnswerIsFinal) {
  fake.script("POST", kTestUpload,
              {{.status = 401}, answer(R"({"index_incarcare":"9","UIT":"U2"})")});
  EXPECT_EQ(call("etransport_submit", submit())["UIT"], "U2");
  const auto seen = fake.requests_to(kTestUpload);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].authorization(), "Bearer tok");
  EXPECT_NE(seen[1].authorization(), "Bearer tok");
  EXPECT_EQ(fake.grants("refresh_token"), 1);

  fake.script("POST", kTestUpload, {{.status = 401}, {.status = 401}});
  EXPECT_EQ(refusal("etransport_submit", submit()), "Other: ANAF_UNAUTHORIZED");
  EXPECT_EQ(registry().size(), 1u);
}

TEST_F(Submit, ServerErrorIsNotRetriedAndLeavesNoRow) {
  fake.script("POST", kTestUpload, {answer("oops", 500)});
  EXPECT_EQ(refusal("etransport_submit", submit()),
            "Other: Eroare comunicare ANAF e-Transport (500 Internal Server Error). Reîncercați.");
  EXPECT_EQ(fake.requests_to(kTestUpload).size(), 1u);
  EXPECT_TRUE(registry().empty());
}

TEST_F(Submit, WithoutTokensTheUserIsAskedToLogIn) {
  delete_company_token(backend.app().credentials(), "c1");
  EXPECT_EQ(refusal("etransport_submit", submit()), "Other: Autentificați-vă la ANAF mai întâi.");
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Submit, RegisterThatCannotBeWrittenStillAnswersTheUit) {
  db.pool->acquire()->exec("DROP TABLE etransport_declarations");
  fake.script("POST", kTestUpload, {answer(R"({"index_incarcare":"1","UIT":"KEEP"})")});
  EXPECT_EQ(call("etransport_submit", submit())["UIT"], "KEEP");
}

// Every shape of a 2xx answer the authority may write.
TEST(EtransportAnswer, RefusalsFirstThenTheIndexAndTheUit) {
  const std::string html = "  <html>" + std::string(400, 'x') + "</html>";
  struct Case {
    std::string body;
    std::string expected;  // "index|uit" (uit "-" for none) or the failure text
  };
  const std::vector<Case> cases = {
      {R"({"ExecutionStatus":0,"index_incarcare":"5001","UIT":"ABC"})", "5001|ABC"},
      {R"({"index_incarcare":5001})", "5001|-"},
      {R"({"index_incarcare":-3,"UIT":""})", "-3|"},
      {R"({"index_incarcare":""})",
       "Răspuns e-Transport fără index de încărcare: {\"index_incarcare\":\"\"}"},
      {R"({"index_incarcare":5001.5})",
       "Răspuns e-Transport fără index de încărcare: {\"index_incarcare\":5001.5}"},
      {R"([1])", "Răspuns e-Transport fără index de încărcare: [1]"},
      {R"({"Errors":[{"errorMessage":"a"},{"message":"b"},{"x":1},"s"],"ExecutionStatus":1})",
       "ANAF a respins declarația e-Transport: a; b"},
      {R"({"Errors":[{"errorMessage":5,"message":"hidden"}],"ExecutionStatus":1})",
       "ANAF a respins declarația e-Transport (ExecutionStatus=1)."},
      {R"({"Errors":[],"ExecutionStatus":1,"index_incarcare":"1"})",
       "ANAF a respins declarația e-Transport (ExecutionStatus=1)."},
      // "errors" only counts when there is no "Errors" at all.
      {R"({"Errors":null,"errors":[{"message":"c"}],"index_incarcare":"2"})", "2|-"},
      {R"({"errors":[{"message":"c"}],"index_incarcare":"2"})",
       "ANAF a respins declarația e-Transport: c"},
      {R"({"ExecutionStatus":"1","index_incarcare":"3"})", "3|-"},
      {R"({"ExecutionStatus":1.0,"index_incarcare":"4"})", "4|-"},
      {html, "Răspuns e-Transport neașteptat de la ANAF: " + html.substr(2, 300)},
  };
  for (const Case& c : cases) {
    const auto read = read_etransport_answer(c.body);
    const std::string got =
        read ? read->index_incarcare + "|" + read->uit.value_or("-") : read.error();
    EXPECT_EQ(got, c.expected) << c.body;
  }
}

TEST(EtransportAnswer, FiscalCodeLosesOnlyAnUpperOrLowerRoPrefix) {
  EXPECT_EQ(strip_ro_prefix("RO12345678"), "12345678");
  EXPECT_EQ(strip_ro_prefix("  ro 12345678 "), "12345678");
  EXPECT_EQ(strip_ro_prefix("Ro12345678"), "Ro12345678");
}

class Etva : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.use();
    fake.accept_any_token(true);
  }
  void TearDown() override { set_endpoints({}); }
  Outcome<std::string> fetch(std::int32_t year, std::uint32_t month) {
    return fetch_etva_info(anaf_base_url(true), "tok", " ro12345678 ", year, month);
  }
  AnafFake fake;
};

TEST_F(Etva, AsksThePeriodAndHandsBackTheBodyUnchanged) {
  const std::string zip("PK\x03\x04\x00\xff", 6);
  fake.script("GET", "/test/decont/ws/v1/info",
              {{.body = zip, .content_type = "application/zip"}, {.body = ""}});
  auto got = fetch(2025, 3);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, zip);
  auto empty = fetch(2025, 13);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
  const auto seen = fake.requests_to("/test/decont/ws/v1/info");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].authorization(), "Bearer tok");
  EXPECT_EQ(seen[0].param("cui"), "12345678");
  EXPECT_EQ(seen[0].param("an"), "2025");
  EXPECT_EQ(seen[0].param("luna"), "3");
  EXPECT_EQ(seen[1].param("luna"), "13");
}

TEST_F(Etva, RefusedTokenAndOtherStatusesAreTextsWithoutRetry) {
  fake.script("GET", "/test/decont/ws/v1/info",
              {{.status = 401}, {.status = 403, .body = "nu"}, {.status = 503}});
  EXPECT_EQ(fetch(2025, 3).error(), "ANAF_UNAUTHORIZED");
  EXPECT_EQ(fetch(2025, 3).error(),
            "Eroare comunicare ANAF e-TVA (403 Forbidden). Verificați perioada/permisiunile.");
  EXPECT_EQ(fetch(2025, 3).error(),
            "Eroare comunicare ANAF e-TVA (503 Service Unavailable). Verificați "
            "perioada/permisiunile.");
  EXPECT_EQ(fake.requests_to("/test/decont/ws/v1/info").size(), 3u);
}

}  // namespace
}  // namespace tovanel::anaf
