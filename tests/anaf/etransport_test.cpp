#include "commands/anaf/etransport.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/backend.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Json;
using namespace std::chrono;

constexpr year_month_day kToday{year{2026}, month{3}, day{10}};

Declaration decode(const Json& j) {
  Declaration d;
  from_json(j, d);
  return d;
}

Json blank_declaration() {
  return {{"codDeclarant", " "},
          {"codTipOperatiune", ""},
          {"goods", Json::array()},
          {"partner", {{"codTara", ""}, {"denumire", " "}}},
          {"transport", {{"nrVehicul", ""}, {"dataTransport", "  "}}},
          {"locStart", Json::object()},
          {"locFinal", Json::object()},
          {"documents", Json::array()}};
}

Json minimal_declaration(const std::string& date = "2026-03-10") {
  const Json loc = {
      {"codJudet", 12}, {"denumireLocalitate", "Cluj-Napoca"}, {"denumireStrada", "Str. Unirii"}};
  return {{"codDeclarant", "RO12345678"},
          {"codTipOperatiune", "30"},
          {"goods",
           {{{"codScopOperatiune", "101"},
             {"denumireMarfa", "Mere"},
             {"cantitate", 10},
             {"codUnitateMasura", "kgm "},
             {"greutateBruta", 0.333}}}},
          {"partner", {{"codTara", "RO"}, {"denumire", "Client SRL"}}},
          {"transport",
           {{"nrVehicul", "CJ01ABC"},
            {"codTaraOrgTransport", "RO"},
            {"denumireOrgTransport", "Alfa SRL"},
            {"dataTransport", date}}},
          {"locStart", loc},
          {"locFinal", loc},
          {"documents", {{{"tipDocument", "20"}}}}};
}

TEST(EtransportChecks, BlankDeclarationGivesTwelveMessagesInOrder) {
  const auto messages = all_messages(decode(blank_declaration()), kToday);
  const std::vector<std::string> expected = {
      "Lipsește codul declarantului (CUI).",
      "Lipsește tipul operațiunii (codTipOperatiune).",
      "Cel puțin o linie de marfă este obligatorie.",
      "Lipsește denumirea partenerului comercial.",
      "Lipsește codul de țară al partenerului.",
      "Lipsește numărul de înmatriculare al vehiculului.",
      "Lipsește țara organizatorului transportului (codTaraOrgTransport) — obligatorie în schema "
      "e-Transport.",
      "Lipsește denumirea organizatorului transportului (denumireOrgTransport) — obligatorie în "
      "schema e-Transport.",
      "Lipsește data transportului.",
      "Cel puțin un document de transport este obligatoriu.",
      "Locul de plecare incomplet: completați județul + localitatea + strada, sau un punct de "
      "frontieră / birou vamal.",
      "Locul de sosire incomplet: completați județul + localitatea + strada, sau un punct de "
      "frontieră / birou vamal.",
  };
  EXPECT_EQ(messages, expected);
  EXPECT_TRUE(all_messages(decode(minimal_declaration()), kToday).empty());
}

TEST(EtransportChecks, OperationGoodsAndLocations) {
  Json j = minimal_declaration();
  j["codTipOperatiune"] = " 30 ";
  EXPECT_TRUE(validate_declaration(decode(j)).empty());
  for (const char* bad : {"31", " 3 ", "010"}) {
    j["codTipOperatiune"] = bad;
    const std::string trimmed = util::trim(bad);
    EXPECT_EQ(validate_declaration(decode(j)),
              std::vector<std::string>{"Tip operațiune invalid: '" + trimmed +
                                       "' (permise: 10/12/14/20/22/24/30/40/50/60/70)."});
  }
  j = minimal_declaration();
  j["goods"].push_back({{"codScopOperatiune", "101"},
                        {"denumireMarfa", "Pere"},
                        {"cantitate", 0},
                        {"codUnitateMasura", "KGM"},
                        {"greutateBruta", -1}});
  EXPECT_EQ(validate_declaration(decode(j)),
            (std::vector<std::string>{"Marfa 2: cantitatea trebuie să fie > 0.",
                                      "Marfa 2: greutatea brută trebuie să fie > 0."}));
  // 1e308 used to be written out as a 309-digit quantity.
  j = minimal_declaration();
  j["goods"][0]["cantitate"] = 1e308;
  EXPECT_EQ(validate_declaration(decode(j)),
            std::vector<std::string>{
                "Valori prea mari pe linia 1 ('Mere') — suma depășește domeniul de calcul."});
  j = minimal_declaration();
  j["goods"][0]["greutateBruta"] = 1e29;
  EXPECT_EQ(validate_declaration(decode(j)).size(), 1u);

  struct Case {
    Json loc;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {{{"codPtf", 0}}, std::nullopt},
      {{{"codBirouVamal", "ROCJ0500"}}, std::nullopt},
      {{{"codBirouVamal", "   "}},
       "Locul de plecare incomplet: completați județul + localitatea + strada, sau un punct de "
       "frontieră / birou vamal."},
      {{{"codJudet", 12}, {"denumireLocalitate", "Cluj"}, {"denumireStrada", " "}},
       "Locul de plecare: lipsește strada (denumireStrada) — obligatorie în schema e-Transport."},
      {{{"denumireLocalitate", "Cluj"}, {"denumireStrada", "Str"}},
       "Locul de plecare incomplet: completați județul + localitatea + strada, sau un punct de "
       "frontieră / birou vamal."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loc.dump());
    j = minimal_declaration();
    j["locStart"] = c.loc;
    const auto m = validate_declaration(decode(j));
    EXPECT_EQ(m, c.message ? std::vector<std::string>{*c.message} : std::vector<std::string>{});
  }
}

TEST(EtransportChecks, TransportDateWindow) {
  const std::string past =
      "Data transportului este în trecut — codul UIT se obține înainte de începerea transportului.";
  const std::string ahead =
      "Data transportului depășește fereastra de 3 zile calendaristice pentru obținerea codului "
      "UIT (OUG 41/2022 art. 11).";
  struct Case {
    const char* date;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"2026-03-09", past},
      {"2026-03-10", std::nullopt},
      {" 2026-03-13 ", std::nullopt},
      {"2026-03-14", ahead},
      {"2024-02-30",
       "Data transportului '2024-02-30' nu este o dată calendaristică validă (format AAAA-LL-ZZ)."},
      {" 2024-2-5 ",
       "Data transportului '2024-2-5' nu este o dată calendaristică validă (format AAAA-LL-ZZ)."},
      {"05.02.2024",
       "Data transportului '05.02.2024' nu este o dată calendaristică validă (format AAAA-LL-ZZ)."},
      {"  ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(check_transport_date(c.date, kToday), c.message);
  }
  // Across a month end: today 2026-02-27 accepts 2026-03-02, refuses 2026-03-03.
  constexpr year_month_day feb27{year{2026}, month{2}, day{27}};
  EXPECT_FALSE(check_transport_date("2026-03-02", feb27));
  EXPECT_EQ(check_transport_date("2026-03-03", feb27), ahead);
  // The date message comes last.
  Json j = blank_declaration();
  j["transport"]["dataTransport"] = "2026-03-09";
  EXPECT_EQ(all_messages(decode(j), kToday).back(), past);
}

TEST(EtransportXml, MinimalDeclarationIsOneGoldenLine) {
  EXPECT_EQ(
      write_etransport_xml(decode(minimal_declaration())),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" codDeclarant=\"12345678\">"
      "<notificare codTipOperatiune=\"30\">"
      "<bunuriTransportate codScopOperatiune=\"101\" denumireMarfa=\"Mere\" cantitate=\"10.00\" "
      "codUnitateMasura=\"KGM\" greutateBruta=\"0.33\"/>"
      "<partenerComercial codTara=\"RO\" denumire=\"Client SRL\"/>"
      "<dateTransport nrVehicul=\"CJ01ABC\" codTaraOrgTransport=\"RO\" denumireOrgTransport=\"Alfa "
      "SRL\" "
      "dataTransport=\"2026-03-10\"/>"
      "<locStartTraseuRutier><locatie codJudet=\"12\" denumireLocalitate=\"Cluj-Napoca\" "
      "denumireStrada=\"Str. Unirii\"/></locStartTraseuRutier>"
      "<locFinalTraseuRutier><locatie codJudet=\"12\" denumireLocalitate=\"Cluj-Napoca\" "
      "denumireStrada=\"Str. Unirii\"/></locFinalTraseuRutier>"
      "<documenteTransport tipDocument=\"20\"/>"
      "</notificare></eTransport>");
}

TEST(EtransportXml, FullDeclarationIsOneGoldenLine) {
  Json j = minimal_declaration();
  j["codDeclarant"] = " ro" + std::string(20, '9') + " ";
  j["refDeclarant"] = "REF-1";
  j["codTipOperatiune"] = " 10 ";
  j["goods"] = {{{"codScopOperatiune", "9901"},
                 {"codTarifar", "08081080"},
                 {"denumireMarfa", std::string("A&B \"x\"\x01") + std::string(250, 'm')},
                 {"cantitate", 1234.567},
                 {"codUnitateMasura", "bucăți"},
                 {"greutateNeta", 0.125},
                 {"greutateBruta", 3},
                 {"valoareLeiFaraTva", 0}}};
  j["partner"] = {{"codTara", "DEU"}, {"cod", "DE123"}, {"denumire", "Kunde GmbH"}};
  j["transport"] = {{"nrVehicul", "B99XYZ"},
                    {"nrRemorca1", "B01R"},
                    {"nrRemorca2", " "},
                    {"codTaraOrgTransport", "RO"},
                    {"codOrgTransport", "RO777"},
                    {"denumireOrgTransport", "Trans SRL"},
                    {"dataTransport", " 2026-03-11"}};
  j["locStart"] = {
      {"codPtf", 17}, {"codJudet", 12}, {"denumireLocalitate", "x"}, {"denumireStrada", "y"}};
  j["locFinal"] = {{"codBirouVamal", "ROBV0300"}, {"codJudet", 8}};
  j["documents"] = {
      {{"tipDocument", "10"}, {"numarDocument", "CMR 5"}, {"dataDocument", "2026-03-09"}},
      {{"tipDocument", "99999"}}};
  const std::string name = "A&amp;B &quot;x&quot;" + std::string(193, 'm');
  EXPECT_EQ(
      write_etransport_xml(decode(j)),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" codDeclarant=\"9999999999999\" "
      "refDeclarant=\"REF-1\">"
      "<notificare codTipOperatiune=\"10\">"
      "<bunuriTransportate codScopOperatiune=\"9901\" codTarifar=\"08081080\" denumireMarfa=\"" +
          name +
          "\" cantitate=\"1234.57\" codUnitateMasura=\"H87\" greutateNeta=\"0.12\" "
          "greutateBruta=\"3.00\" "
          "valoareLeiFaraTva=\"0.00\"/>"
          "<partenerComercial codTara=\"DE\" cod=\"DE123\" denumire=\"Kunde GmbH\"/>"
          "<dateTransport nrVehicul=\"B99XYZ\" nrRemorca1=\"B01R\" codTaraOrgTransport=\"RO\" "
          "codOrgTransport=\"RO777\" denumireOrgTransport=\"Trans SRL\" "
          "dataTransport=\"2026-03-11\"/>"
          "<locStartTraseuRutier codPtf=\"17\"/>"
          "<locFinalTraseuRutier codBirouVamal=\"ROBV0300\"/>"
          "<documenteTransport tipDocument=\"10\" numarDocument=\"CMR 5\" "
          "dataDocument=\"2026-03-09\"/>"
          "<documenteTransport tipDocument=\"9999\"/>"
          "</notificare></eTransport>");
  EXPECT_EQ(strip_ro_prefix(" RO12345678 "), "12345678");
  EXPECT_EQ(strip_ro_prefix("Ro12345678"), "Ro12345678");
}

class EtransportCommands : public ::testing::Test {
 protected:
  Answer call(std::string_view cmd, Json args) { return backend.call(cmd, std::move(args)); }
  testing::Backend backend;
};

TEST_F(EtransportCommands, ReaderRefusesWhatIsNotTheRecord) {
  struct Case {
    std::function<void(Json&)> change;
    const char* fault;  // nullptr: readable
  };
  const Case cases[] = {
      {[](Json& j) { j["goods"][0]["cantitate"] = 5.0; }, nullptr},
      {[](Json& j) { j["goods"][0]["cantitate"] = "5"; },
       "invalid type: string \"5\", expected f64"},
      {[](Json& j) { j["locStart"]["codJudet"] = -1; }, nullptr},
      {[](Json& j) { j["locStart"]["codJudet"] = 12.0; }, "codJudet"},
      {[](Json& j) { j["refDeclarant"] = nullptr; }, "refDeclarant"},
      {[](Json& j) {
         j["locStart"]["codBirouVamal"] = nullptr;
         j["extra"] = 1;
       },
       nullptr},
      {[](Json& j) { j["locStart"]["numar"] = nullptr; }, "numar"},
      {[](Json& j) { j.erase("codDeclarant"); }, "missing field `codDeclarant`"},
      {[](Json& j) { j["documents"][0].erase("tipDocument"); }, "missing field `tipDocument`"},
      {[](Json& j) {
         j["goods"][0].erase("denumireMarfa");
         j["goods"][0].erase("cantitate");
       },
       "missing field `denumireMarfa`"},
  };
  for (const auto& c : cases) {
    Json j = minimal_declaration(util::today_local_iso());
    c.change(j);
    SCOPED_TRACE(j.dump());
    const Answer a = call("etransport_validate", {{"declaration", j}});
    if (!c.fault) {
      EXPECT_TRUE(a.ok) << a.json;
      continue;
    }
    ASSERT_FALSE(a.ok);
    const std::string text = a.value().get<std::string>();
    EXPECT_EQ(text.rfind(
                  "Date invalide pentru câmpul „declaration” al comenzii etransport_validate: ", 0),
              0u)
        << text;
    EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    if (std::string(c.fault).starts_with("missing")) {
      EXPECT_EQ(text.find("cantitate"), std::string::npos);
    }
  }
  EXPECT_EQ(call("etransport_validate", Json::object()).value(),
            "Date invalide pentru câmpul „declaration” al comenzii etransport_validate: câmpul "
            "obligatoriu lipsește");
}

TEST_F(EtransportCommands, ValidateGenerateAndRegister) {
  const Json valid = minimal_declaration(util::today_local_iso());
  Answer a = call("etransport_validate", {{"declaration", valid}});
  EXPECT_EQ(a.value(), Json::array());
  a = call("etransport_generate_xml", {{"declaration", valid}});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value().get<std::string>().find('\n'), std::string::npos);

  Json late = valid;
  const auto in5 =
      std::chrono::sys_days(*util::parse_iso_date(util::today_local_iso())) + std::chrono::days(5);
  late["transport"]["dataTransport"] =
      util::format_iso_date(std::chrono::system_clock::time_point(in5), std::chrono::seconds(0));
  a = call("etransport_generate_xml", {{"declaration", late}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value()["kind"], "Validation");
  EXPECT_NE(
      a.value()["message"].get<std::string>().find(
          "Date invalide: Declarație e-Transport invalidă: Data transportului depășește fereastra"),
      std::string::npos)
      << a.json;

  backend.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('co-a', 'RO1', 'Alfa', 'S', 'C', 'CJ')");
  backend.db.exec(
      "INSERT INTO etransport_declarations (id, company_id, uit, index_incarcare, "
      "cod_tip_operatiune, "
      "partner_name, vehicle, test_mode, submitted_at, expires_at) VALUES "
      "('e1', 'co-a', NULL, '5001', ' 70 ', 'P', 'V', 1, 100, 200), "
      "('e2', 'co-a', 'UIT2', '5002', '30', 'Q', 'W', 0, 300, 400)");
  a = call("list_etransport_declarations", {{"companyId", "co-a"}});
  ASSERT_TRUE(a.ok) << a.json;
  const Json rows = a.value();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["id"], "e2");
  EXPECT_TRUE(rows[1]["uit"].is_null());
  EXPECT_EQ(rows[1]["testMode"], true);
  EXPECT_EQ(rows[1]["codTipOperatiune"], " 70 ");
  EXPECT_EQ(call("list_etransport_declarations", {{"companyId", "nope"}}).value(), Json::array());
}

}  // namespace
}  // namespace tovanel
