#include "domain/payroll/d112.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "domain/declarations/duk.hpp"
#include "support/fake_kit.hpp"
#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;
using util::Json;

std::string golden(const std::string& name) {
  std::ifstream in(fs::path(TOVANEL_SOURCE_DIR) / "tests" / "fixtures" / "d112" / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class D112 : public testing::PartnersBackend {
 protected:
  std::string add(const char* name, const char* cnp, const char* gross, Json extra) {
    Json input = {{"companyId", kCompanyA},
                  {"cnp", cnp},
                  {"fullName", name},
                  {"grossSalary", gross},
                  {"employmentDate", "2025-01-15"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return ok("create_employee", {{"input", input}})["id"];
  }
  static Json declarant() { return {{"numeDeclar", "Popescu"}, {"prenumeDeclar", "Ana"}}; }
  Answer preview(int year, int month, const char* caen = "6201", bool rect = false) {
    return call("preview_d112_xml", {{"companyId", kCompanyA},
                                     {"year", year},
                                     {"month", month},
                                     {"caen", caen},
                                     {"isRectificative", rect},
                                     {"declarant", declarant()}});
  }
  // The obligation amounts of the declaration, by code.
  static std::map<std::string, long> obligations(const std::string& xml) {
    std::map<std::string, long> out;
    const std::regex line(R"re(A_codOblig="(\d+)" A_codBugetar="[^"]*" A_datorat="(-?\d+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), line), end; it != end; ++it) {
      out[(*it)[1]] = std::stol((*it)[2]);
    }
    return out;
  }
};

// One attested minimum-wage employee in each part of the rate table.
TEST_F(D112, DeclarationsOfEachRatePeriodMatchTheHandWrittenFiles) {
  add("Pop  Ana   Maria", "1800101221144", "4050",
      {{"beneficiarSumaNetaxabila", true}, {"persoaneIntretinere", 0}});
  const Answer march = preview(2026, 3, " 6201 ");
  ASSERT_TRUE(march.ok) << march.json;
  EXPECT_EQ(march.value().get<std::string>(), golden("2026-03.xml"));
  const Answer y2025 = preview(2025, 3);
  ASSERT_TRUE(y2025.ok) << y2025.json;
  EXPECT_EQ(y2025.value().get<std::string>(), golden("2025-03.xml"));
  ok("update_employee", {{"id", ok("list_employees", {{"companyId", kCompanyA}})[0]["id"]},
                         {"companyId", kCompanyA},
                         {"input", {{"grossSalary", "4325"}}}});
  const Answer july = preview(2026, 7, "6201", true);
  ASSERT_TRUE(july.ok) << july.json;
  EXPECT_EQ(july.value().get<std::string>(), golden("2026-07.xml"));
}

TEST_F(D112, RefusalsNameWhatIsMissing) {
  const std::string id = add("Pop Ana", "1800101221144", "4050", Json::object());
  EXPECT_EQ(preview(2026, 3, "620").value(),
            validation("Cod CAEN invalid — introduceți 4 cifre (ex. 6201)."));
  EXPECT_EQ(preview(2026, 3, "62011").value(),
            validation("Cod CAEN invalid — introduceți 4 cifre (ex. 6201)."));
  EXPECT_EQ(preview(2024, 12).value()["kind"], "Validation");
  EXPECT_EQ(preview(2027, 1).value(),
            validation("Parametrii salariali (salariul minim, suma netaxabilă) nu sunt tabelați "
                       "pentru luna 2027-01. Un administrator îi poate introduce, cu sursa "
                       "legală a fiecăruia, în Setări › Parametri salariali."));
  EXPECT_EQ(preview(2026, 4).value(), preview(2026, 4).value());
  db.exec("UPDATE employees SET employment_date = NULL");
  EXPECT_EQ(preview(2026, 3).value(),
            validation("Angajatul „Pop Ana” nu are data angajării; D112 cere data angajării "
                       "fiecărui asigurat. Completați-o în fișa angajatului."));
  db.exec("UPDATE employees SET employment_date = '2025-01-15', cnp = '1800101221145'");
  EXPECT_EQ(preview(2026, 3).value(),
            validation("CNP invalid pentru angajatul „Pop Ana” (1800101221145): trebuie 13 cifre "
                       "cu cifra de control corectă."));
  db.exec("UPDATE employees SET employment_date = '2026-05-01', cnp = '1800101221144'");
  EXPECT_EQ(preview(2026, 3).value(),
            validation(
                "Nu există angajați activi pentru luna selectată — D112 nu poate fi generat gol."));
  (void)id;
}

// The declaration and the ledger note of a month come from the same figures.
TEST_F(D112, RunAndDeclarationAgree) {
  add("Pop Ana", "1800101221144", "4050",
      {{"beneficiarSumaNetaxabila", true}, {"persoaneIntretinere", 0}});
  const std::string ion = add("Ionescu Ion", "2850203400122", "5000", {{"persoaneIntretinere", 1}});
  add("Marin Maria", "1900304123452", "2000", {{"tipContract", "P4"}});
  const std::string elena = add("Enache Elena", "2960415123463", "5000", {{"sediuCif", "RO19"}});
  ok("create_spor",
     {{"input",
       {{"companyId", kCompanyA}, {"employeeId", ion}, {"period", "2026-03"}, {"amount", "500"}}}});
  ok("create_retinere",
     {{"input",
       {{"companyId", kCompanyA}, {"employeeId", ion}, {"period", "2026-03"}, {"amount", "300"}}}});
  db.exec(
      "INSERT INTO medical_leaves (id, company_id, employee_id, period_ym, serie, numar, "
      "cod_indemnizatie, data_acordare, data_inceput, data_sfarsit, zile_angajator, "
      "baza_calcul, zile_baza, suma_angajator, suma_fnuass, procent) VALUES ('ml1', 'co-a', '" +
      elena +
      "', '2026-03', 'CCMAA', '123', '01', '2026-03-09', '2026-03-09', '2026-03-13', "
      "5, '24000', 180, '200.00', '0.00', 75)");
  ASSERT_EQ(
      call("run_payroll",
           {{"companyId", kCompanyA}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}})
          .value()["posted"],
      true);
  std::map<std::string, long> credit;
  {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT account_code, CAST(ROUND(SUM(credit) - SUM(debit)) AS INTEGER) "
        "FROM gl_entry GROUP BY account_code ORDER BY account_code");
    while (st.step()) credit[st.text(0)] = st.int64(1);
  }
  const Answer xml = preview(2026, 3);
  ASSERT_TRUE(xml.ok) << xml.json;
  const std::string text = xml.value().get<std::string>();
  auto o = obligations(text);
  EXPECT_EQ(credit["444"], o["602"]);
  EXPECT_EQ(credit["4315"], o["412"] + o["458"]);
  EXPECT_EQ(credit["4316"], o["432"] + o["459"]);
  EXPECT_EQ(credit["436"], o["480"]);
  EXPECT_EQ(o["602"], 872);
  // The certificate's block and the secondary office's tax.
  EXPECT_NE(
      text.find(
          R"(<asiguratD D_1="CCMAA" D_2="123" D_5="09.03.2026" D_6="09.03.2026" D_7="13.03.2026" D_9="01" D_10="1" D_14="5" D_15="0" D_16="5" D_17="24000" D_18="180" D_19="133.33" D_20="200" D_21="0" D_23="RM" D_28="75"/>)"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          R"(<angajatorF1 F1_suma="608" F1_suma_ded="0" F1_suma_scut="0" F1_deplata="608"/>)"),
      std::string::npos);
  EXPECT_NE(text.find(R"(<angajatorF2 F2_cif="RO19" F2_id="1" F2_suma="264")"), std::string::npos);
}

TEST_F(D112, ExportThroughTheValidatorRun) {
  add("Pop Ana", "1800101221144", "4325", {{"beneficiarSumaNetaxabila", true}});
  testing::TempDir out;
  const fs::path dest = out.path() / "d112.xml";
  const auto export_args = [&](bool override, int month = 7) {
    return Json{{"params",
                 {{"companyId", kCompanyA},
                  {"year", 2026},
                  {"month", month},
                  {"caen", "6201"},
                  {"destPath", dest.string()},
                  {"isRectificative", false},
                  {"declarant", declarant()}}},
                {"skipDukOverride", override}};
  };
  {
    testing::FakeKit kit("printf 'E: Suma de control invalidă\\n' > \"$7\"; echo Erori", "D112");
    testing::ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
    const Json refused = ok("export_d112_xml", export_args(false));
    EXPECT_EQ(refused["written"], false);
    EXPECT_EQ(refused["dukPassed"], false);
    EXPECT_FALSE(fs::exists(dest));
    const Json forced = ok("export_d112_xml", export_args(true));
    EXPECT_EQ(forced["written"], true);
    EXPECT_TRUE(fs::exists(dest));
    bool warned = false;
    for (const auto& issue : forced["issues"]) warned |= issue["code"] == "D112_MODEL_07_2026";
    EXPECT_TRUE(warned) << forced;
  }
  {
    testing::FakeKit kit("echo ok > \"$7\"", "D112");
    testing::ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
    db.exec("DELETE FROM period_locks");
    const Json passed = ok("export_d112_xml", export_args(false));
    EXPECT_EQ(passed["written"], true);
    EXPECT_EQ(passed["dukPassed"], true);
  }
  {
    testing::ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
    db.exec("DELETE FROM period_locks");
    const Json unchecked = ok("export_d112_xml", export_args(false));
    EXPECT_EQ(unchecked["written"], true);
    EXPECT_EQ(unchecked["dukAvailable"], false);
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D112'"), 3);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period = '2026-07'"), 1);
}

// The form's declarant is a person: without one given or kept the return is refused; the
// export keeps it for the next month's return.
TEST_F(D112, TheDeclarantIsAPersonKeptForTheNextMonth) {
  add("Pop Ana", "1800101221144", "4325", {{"beneficiarSumaNetaxabila", true}});
  Json args = {{"companyId", kCompanyA},
               {"year", 2026},
               {"month", 7},
               {"caen", "6201"},
               {"isRectificative", false}};
  const Json refused = validation(
      "Completați declarantul D112: numele și prenumele persoanei care semnează declarația.");
  EXPECT_EQ(fails("preview_d112_xml", args), refused);
  args["declarant"] = {{"numeDeclar", " Popescu "}, {"prenumeDeclar", " "}};
  EXPECT_EQ(fails("preview_d112_xml", args), refused);
  testing::TempDir out;
  Json params = args;
  params["destPath"] = (out.path() / "d112.xml").string();
  params["declarant"] = {{"numeDeclar", " Popescu "},
                         {"prenumeDeclar", "Ana"},
                         {"functieDeclar", "Director economic"}};
  testing::ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
  EXPECT_EQ(ok("export_d112_xml", {{"params", params}, {"skipDukOverride", false}})["written"],
            true);
  args.erase("declarant");
  args["month"] = 8;
  const std::string next = ok("preview_d112_xml", args).get<std::string>();
  EXPECT_NE(
      next.find(R"(nume_declar="Popescu" prenume_declar="Ana" functie_declar="Director economic")"),
      std::string::npos);
}

}  // namespace
}  // namespace tovanel
