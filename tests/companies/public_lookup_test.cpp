#include <gtest/gtest.h>

#include "commands/companies/companies.hpp"
#include "net/https_post.hpp"
#include "support/command_fixture.hpp"
#include "support/https_fake.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kFullEntry = R"({
  "date_generale": {"denumire": " Alfa SRL ", "adresa": "Str. Mare 1", "codPostal": "  ", "nrRegCom": "J12/1/2020",
                    "telefon": "0740", "statusRO_e_Factura": true},
  "inregistrare_scop_Tva": {"scpTVA": true},
  "adresa_sediu_social": {"sdenumire_Localitate": " Municipiul Cluj-Napoca ", "scod_JudetAuto": " cj "},
  "inregistrare_RTVAI": {"statusTvaIncasare": true},
  "stare_inactiv": {"statusInactivi": false}})";

class PublicLookups : public testing::CommandFixture {
 protected:
  PublicLookups() {
    login_as("u", "viewer", "viewer");
    LookupSettings s;
    s.vat_register_base_url = fake.base_url();
    s.vies_base_url = fake.base_url() + "/";
    s.ca_file = fake.ca_file();
    s.timeout = std::chrono::milliseconds(1500);
    set_lookup_settings(s);
  }
  ~PublicLookups() override { set_lookup_settings({}); }

  Json found(const std::string& entry, const std::string& extra = "") {
    return Json::parse("{\"found\": [" + entry + "]" + extra + "}");
  }

  testing::HttpsFake fake;
};

TEST_F(PublicLookups, RegisterRequestBodyAndAnswerMapping) {
  fake.reply_json(found(kFullEntry).dump());
  const Json c = call("fetch_anaf_company_data", {{"cui", "  ro 123 456 "}});
  const auto req = fake.last_request();
  EXPECT_EQ(req.path, "/api/PlatitorTvaRest/v9/tva");
  EXPECT_EQ(req.body, "[{\"cui\":123456,\"data\":\"" + util::today_local_iso() + "\"}]");
  EXPECT_EQ(req.content_type, "application/json");
  EXPECT_EQ(req.accept, "application/json");
  EXPECT_EQ(
      c, Json::parse(
             R"({"cui":"123456","legalName":"Alfa SRL","address":"Str. Mare 1","city":"Cluj-Napoca",
    "county":"CJ","postalCode":null,"registryNumber":"J12/1/2020","phone":"0740","vatPayer":true,"cashVat":true,
    "efacturaRegistered":true,"active":true})"));

  fake.reply_json(found(R"({"date_generale": {}})").dump());
  EXPECT_EQ(call("fetch_anaf_company_data", {{"cui", "0012345"}})["cui"], "0012345");
  EXPECT_NE(fake.last_request().body.find("\"cui\":12345,"), std::string::npos);
  const Json bare = call("fetch_anaf_company_data", {{"cui", "+123"}});
  EXPECT_EQ(bare["cui"], "+123");
  EXPECT_EQ(bare["active"], true);
  EXPECT_EQ(bare["vatPayer"], false);
  EXPECT_EQ(bare["cashVat"], false);
  EXPECT_EQ(bare["efacturaRegistered"], false);
  EXPECT_EQ(bare["legalName"], "");
}

TEST_F(PublicLookups, RegisterRefusesCodesThatAreNotNumbers) {
  for (const char* cui : {"RORO123", "RO", "", "12\t3", "12a", "18446744073709551616"}) {
    SCOPED_TRACE(cui);
    EXPECT_EQ(refusal("fetch_anaf_company_data", {{"cui", cui}}),
              std::string("Validation: Date invalide: CUI invalid: ") + cui);
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(PublicLookups, RegisterNotFoundCases) {
  const std::string not_found = "NotFound: Înregistrare inexistentă";
  const std::string cases[] = {
      found(kFullEntry, R"(, "notFound": [123456])").dump(),    // listed as a number beats found
      found(kFullEntry, R"(, "notFound": ["123456"])").dump(),  // or as the normalised text
      found(R"({"adresa_sediu_social": {}})").dump(),           // no date_generale
      R"({"found": []})",
      R"([1, 2])",
  };
  for (const auto& body : cases) {
    SCOPED_TRACE(body);
    fake.reply_json(body);
    EXPECT_EQ(refusal("fetch_anaf_company_data", {{"cui", "RO123456"}}), not_found);
  }
  fake.reply_json(R"({"message": "missing"})", 404);
  EXPECT_EQ(refusal("fetch_anaf_company_data", {{"cui", "123456"}}), not_found);
  fake.reply_json(found(kFullEntry, R"(, "notFound": [999])").dump(),
                  500);  // status alone is no failure
  EXPECT_EQ(call("fetch_anaf_company_data", {{"cui", "123456"}})["legalName"], "Alfa SRL");
}

TEST_F(PublicLookups, RegisterTransportFailuresAreOther) {
  fake.reply({503, "<html><body>Service Unavailable</body></html>", "text/html"});
  EXPECT_EQ(refusal("fetch_anaf_company_data", {{"cui", "123456"}}).rfind("Other: ", 0), 0u);

  fake.reply({200, found(kFullEntry).dump(), "application/json", std::chrono::milliseconds(3000)});
  const std::string timeout = refusal("fetch_anaf_company_data", {{"cui", "123456"}});
  EXPECT_EQ(timeout.rfind("Other: Timeout was reached", 0), 0u) << timeout;
}

TEST(RegisterLocality, PrefixesAndTheCapital) {
  const std::pair<const char*, const char*> cases[] = {
      {"Mun. Bucureşti Sec. 1", "București"},
      {"Bucureşti Sectorul 2", "București"},
      {"BUCURESTI SECTOR 2", "BUCURESTI SECTOR 2"},
      {" Municipiul Cluj-Napoca", "Cluj-Napoca"},
      {"Oraș Voluntari", "Voluntari"},
      {"Com. Florești", "Florești"},
      {"Sat  Dumbrava ", "Dumbrava"},
      {"MUN. CLUJ-NAPOCA", "MUN. CLUJ-NAPOCA"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_locality(in), out) << in;
}

TEST_F(PublicLookups, ViesRequestBodies) {
  fake.reply_json(
      R"({"valid": true, "name": "  Beta GmbH ", "address": "---", "countryCode": "DE"})");
  const Json check =
      call("validate_vies", {{"countryCode", " de "}, {"vatNumber", "de-123.456.789"}});
  EXPECT_EQ(fake.last_request().path, "/taxation_customs/vies/rest-api/check-vat-number");
  EXPECT_EQ(fake.last_request().body, R"({"countryCode":"DE","vatNumber":"123456789"})");
  EXPECT_EQ(
      check,
      Json::parse(
          R"({"valid":true,"name":"Beta GmbH","address":null,"countryCode":"DE","vatNumber":"123456789"})"));

  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"GR", "EL 123456789"}, R"({"countryCode":"EL","vatNumber":"123456789"})"},
      {{"gr", "GR123456789"}, R"({"countryCode":"EL","vatNumber":"GR123456789"})"},
      {{"DE", "DE"}, R"({"countryCode":"DE","vatNumber":""})"},
      {{"FR", "fr ab/12 3"}, R"({"countryCode":"FR","vatNumber":"AB123"})"},
  };
  fake.reply_json(R"({"valid": false, "name": "   "})");
  for (const auto& [args, body] : cases) {
    const Json r = call("validate_vies", {{"countryCode", args.first}, {"vatNumber", args.second}});
    EXPECT_EQ(fake.last_request().body, body);
    EXPECT_EQ(r["valid"], false);
    EXPECT_TRUE(r["name"].is_null());
  }

  for (const char* code : {"D", "DEU", "D1", "DÉ", ""}) {
    EXPECT_EQ(refusal("validate_vies", {{"countryCode", code}, {"vatNumber", "1"}}),
              std::string("Validation: Date invalide: Cod de țară invalid: '") + code +
                  "' — trebuie să fie exact 2 litere (ex: DE, FR, IT).");
  }
  // A country outside the union is refused without asking VIES.
  const std::string asked = fake.last_request().body;
  for (const char* code : {"US", "ch", "GB"}) {
    EXPECT_EQ(refusal("validate_vies", {{"countryCode", code}, {"vatNumber", "123456789"}}),
              "Validation: Date invalide: Țara '" + util::to_upper(code) +
                  "' nu este stat membru al UE — VIES verifică doar coduri de TVA din statele "
                  "membre.");
  }
  EXPECT_EQ(fake.last_request().body, asked);
}

TEST_F(PublicLookups, ViesServiceErrorsAndFailures) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"errorWrappers": [{"error": "MS_UNAVAILABLE"}]})",
       "Other: VIES: MS_UNAVAILABLE — serviciul VIES este temporar indisponibil. Încercați din "
       "nou."},
      {R"({"errorWrappers": [{"error": "SERVER_BUSY"}, {"error": ""}, 3, {"error": "INVALID_INPUT"}]})",
       "Validation: Date invalide: VIES: SERVER_BUSY, INVALID_INPUT"},
      {R"({"errorWrappers": [{"error": "TIMEOUT"}, {"error": "GLOBAL_MAX_CONCURRENT_REQ"}]})",
       "Other: VIES: TIMEOUT, GLOBAL_MAX_CONCURRENT_REQ — serviciul VIES este temporar "
       "indisponibil. Încercați din nou."},
  };
  for (const auto& [body, expected] : cases) {
    fake.reply_json(body, 500);
    EXPECT_EQ(refusal("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}}), expected);
  }

  fake.reply_json(R"({"errorWrappers": [{"message": "x"}], "valid": true, "address": " Str. 1 "})",
                  400);
  const Json ignored = call("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}});
  EXPECT_EQ(ignored["valid"], true);
  EXPECT_EQ(ignored["address"], "Str. 1");
  fake.reply_json("[true]");
  EXPECT_EQ(call("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}})["valid"], false);

  fake.reply({502, "<html>Bad gateway</html>", "text/html"});
  EXPECT_EQ(refusal("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}})
                .rfind("Other: VIES response parse error: ", 0),
            0u);
  fake.reply({200, "{}", "application/json", std::chrono::milliseconds(3000)});
  const std::string timeout = refusal("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}});
  EXPECT_EQ(timeout.rfind("Other: VIES request failed: Timeout was reached", 0), 0u) << timeout;
}

TEST_F(PublicLookups, CertificateIsVerifiedAndPlainHttpOnlyForLoopback) {
  auto s = lookup_settings();
  s.ca_file.reset();  // the system's trust store does not know the fake's certificate
  set_lookup_settings(s);
  const std::string refused = refusal("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}});
  EXPECT_EQ(refused.rfind("Other: VIES request failed: ", 0), 0u) << refused;
  EXPECT_TRUE(fake.requests().empty());

  s.vies_base_url = "http://example.com";
  set_lookup_settings(s);
  EXPECT_EQ(refusal("validate_vies", {{"countryCode", "DE"}, {"vatNumber", "1"}}),
            "Other: Adresa serviciului nu este permisă: http://example.com");

  const std::pair<const char*, bool> urls[] = {
      {"https://webservicesp.anaf.ro", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost/x", true},
      {"http://[::1]:99", true},
      {"http://127.0.0.1.nip.io", false},
      {"http://localhost:80@evil.example", false},
      {"http://10.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"http://localhost.evil.example", false},
  };
  for (auto [url, permitted] : urls) EXPECT_EQ(net::is_permitted_base_url(url), permitted) << url;
}

}  // namespace
}  // namespace tovanel
