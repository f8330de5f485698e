#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "domain/payroll/rates.hpp"
#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kCnp = "1800101221144";

class PayrollRecords : public testing::PartnersBackend {
 protected:
  Json employee(Json extra = Json::object()) {
    Json input = {
        {"companyId", kCompanyA}, {"cnp", kCnp}, {"fullName", "Pop Ana"}, {"grossSalary", "4050"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return ok("create_employee", {{"input", input}});
  }
  Json create_fails(Json extra) {
    Json input = {
        {"companyId", kCompanyA}, {"cnp", kCnp}, {"fullName", "Pop Ana"}, {"grossSalary", "4050"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return fails("create_employee", {{"input", input}});
  }
};

TEST_F(PayrollRecords, EmployeeDefaultsAndAmountForms) {
  const Json e = employee({{"grossSalary", " 0100.50 "}});
  EXPECT_EQ(e["grossSalary"], "100.50");
  EXPECT_EQ(e["personalDeduction"], "0");
  EXPECT_EQ(e["employmentDate"], nullptr);
  EXPECT_EQ(e["tipContract"], "N");
  EXPECT_EQ(e["oreNorma"], 8);
  EXPECT_EQ(e["active"], true);
  EXPECT_EQ(e["persoaneIntretinere"], nullptr);
  EXPECT_EQ(e["createdAt"], e["updatedAt"]);
  EXPECT_EQ(create_fails({{"fullName", "  "}, {"grossSalary", "x"}}),
            validation("Numele angajatului e obligatoriu."));
  EXPECT_EQ(
      create_fails({{"grossSalary", "zece"}}),
      validation("Salariul brut invalid — folosiți formatul 1234.56 (fără notație științifică)."));
  EXPECT_EQ(create_fails({{"personalDeduction", "-5"}}),
            validation("Deducerea personală nu poate fi negativ."));
  EXPECT_EQ(create_fails({{"companyId", "no-such"}}), database());
}

TEST_F(PayrollRecords, EmployeeChecksWhatTheDeclarationNeeds) {
  struct Row {
    Json input;
    const char* message;
  };
  const Row rows[] = {
      {{{"cnp", "123"}},
       "CNP-ul angajatului nu este valid (13 cifre cu cifra de control corectă)."},
      {{{"cnp", "1800101221145"}},
       "CNP-ul angajatului nu este valid (13 cifre cu cifra de control corectă)."},
      {{{"tipContract", "P9"}}, "Tipul contractului trebuie să fie N sau P1…P7."},
      {{{"tipContract", "n"}}, "Tipul contractului trebuie să fie N sau P1…P7."},
      {{{"oreNorma", 0}}, "Norma zilnică trebuie să fie de 6, 7 sau 8 ore."},
      {{{"oreNorma", 9}}, "Norma zilnică trebuie să fie de 6, 7 sau 8 ore."},
      {{{"employmentDate", "2026-02-30"}},
       "Data angajării trebuie să fie o dată reală, în formatul AAAA-LL-ZZ."},
      {{{"contractEndDate", "1.2.2026"}},
       "Data încetării contractului trebuie să fie o dată reală, în formatul AAAA-LL-ZZ."},
      {{{"employmentDate", "2026-03-10"}, {"contractEndDate", "2026-03-09"}},
       "Data încetării contractului nu poate fi înaintea datei angajării."},
      {{{"persoaneIntretinere", -1}}, "Numărul persoanelor în întreținere nu poate fi negativ."},
  };
  for (const Row& r : rows) EXPECT_EQ(create_fails(r.input), validation(r.message)) << r.input;
  EXPECT_EQ(ok("list_employees", {{"companyId", kCompanyA}}), Json::array());
  // An employee whose identification is not known yet is recorded; the D112 asks for it.
  const Json pending = employee({{"cnp", "  "}});
  EXPECT_EQ(pending["cnp"], "");
  EXPECT_EQ(ok("delete_employee", {{"id", pending["id"]}, {"companyId", kCompanyA}}), nullptr);

  const Json e = employee({{"cnp", " 2850203400122 "},
                           {"tipContract", "P4"},
                           {"oreNorma", 6},
                           {"employmentDate", "2026-03-10"},
                           {"persoaneIntretinere", 2}});
  EXPECT_EQ(e["cnp"], "2850203400122");
  EXPECT_EQ(e["persoaneIntretinere"], 2);
  const Json id = {{"id", e["id"]}, {"companyId", kCompanyA}};
  // An empty date clears it; the end date is checked against the stored hiring date.
  Json args = id;
  args["input"] = {{"employmentDate", ""}, {"contractEndDate", "2026-04-30"}};
  const Json cleared = ok("update_employee", args);
  EXPECT_EQ(cleared["employmentDate"], nullptr);
  EXPECT_EQ(cleared["contractEndDate"], "2026-04-30");
  args["input"] = {{"employmentDate", "2026-05-01"}};
  EXPECT_EQ(fails("update_employee", args),
            validation("Data încetării contractului nu poate fi înaintea datei angajării."));
  args["input"] = {{"oreNorma", 5}};
  EXPECT_EQ(fails("update_employee", args),
            validation("Norma zilnică trebuie să fie de 6, 7 sau 8 ore."));
  args["input"] = {{"clearPersoaneIntretinere", true}, {"active", false}};
  const Json off = ok("update_employee", args);
  EXPECT_EQ(off["persoaneIntretinere"], nullptr);
  EXPECT_EQ(off["active"], false);
  Json other = {{"id", e["id"]}, {"companyId", kCompanyB}, {"input", Json::object()}};
  EXPECT_EQ(fails("update_employee", other), not_found());
  EXPECT_EQ(fails("delete_employee", {{"id", e["id"]}, {"companyId", kCompanyB}}), not_found());
  EXPECT_EQ(ok("delete_employee", id), nullptr);
}

TEST(MinWageShortfall, FullTimeBelowTheWageOfItsMonth) {
  struct Row {
    const char* contract;
    const char* gross;
    int year;
    unsigned month;
    const char* min_wage;  // nullptr: no shortfall
    const char* month_used;
  };
  const Row rows[] = {
      {"N", "4050", 2026, 6, nullptr, ""},
      {"N", "4050", 2026, 7, "4325", "2026-07"},
      {"N", "4324.99", 2026, 12, "4325", "2026-12"},
      {"N", "4325", 2026, 12, nullptr, ""},
      {"P4", "2000", 2026, 7, nullptr, ""},
      {"N", "3000", 2027, 3, "4325", "2026-12"},  // past the table: its last row
      {"N", "3000", 2020, 1, "4050", "2025-01"},  // before it: its first row
  };
  for (const Row& r : rows) {
    const auto got =
        domain::min_wage_shortfall(r.contract, *util::Decimal::parse(r.gross), r.year, r.month);
    SCOPED_TRACE(::testing::Message()
                 << r.contract << " " << r.gross << " " << r.year << "-" << r.month);
    ASSERT_EQ(got.has_value(), r.min_wage != nullptr);
    if (!got) continue;
    EXPECT_EQ(got->min_wage.to_string(), r.min_wage);
    EXPECT_EQ(got->month, r.month_used);
  }
}

TEST_F(PayrollRecords, SaveWarnsOfAFullTimeSalaryBelowTheMinimumWage) {
  // Whatever month the clock says, 100 lei is below every minimum wage of the table.
  const Json low = employee({{"grossSalary", "100"}});
  ASSERT_TRUE(low["belowMinWage"].is_object()) << low;
  EXPECT_GT(*util::Decimal::parse(low["belowMinWage"]["minWage"].get<std::string>()),
            util::Decimal(100));
  EXPECT_EQ(low["belowMinWage"]["month"].get<std::string>().size(), 7u);
  EXPECT_EQ(ok("list_employees", {{"companyId", kCompanyA}})[0]["grossSalary"], "100");

  // A hiring month after the current one is measured against its own row.
  Json args = {{"id", low["id"]}, {"companyId", kCompanyA}};
  args["input"] = {{"employmentDate", "2099-01-01"}};
  EXPECT_TRUE(ok("update_employee", args)["belowMinWage"].is_object());
  const struct {
    Json input;
  } quiet[] = {
      {{{"tipContract", "P4"}, {"oreNorma", 8}}},
      {{{"tipContract", "N"}, {"grossSalary", "99999"}}},
      {{{"grossSalary", "100"}, {"active", false}}},
  };
  for (const auto& q : quiet) {
    args["input"] = q.input;
    EXPECT_EQ(ok("update_employee", args)["belowMinWage"], nullptr) << q.input;
  }
}

TEST_F(PayrollRecords, ConfigurationTakesAccountCodesAndPlainAmounts) {
  const Json defaults = ok("get_payroll_config_cmd", {{"companyId", kCompanyA}});
  EXPECT_EQ(defaults["cas"], "4315");
  EXPECT_EQ(defaults["diurnaInterna"], "23.00");
  EXPECT_EQ(defaults["isOverride"], false);
  struct Row {
    Json input;
    const char* message;
  };
  const Row rows[] = {
      {{{"contCas", "43x5"}},
       "Contul CAS trebuie să fie un simbol de cont format doar din cifre (de exemplu 641)."},
      {{{"contImpozit", ""}},
       "Contul impozitului pe salarii trebuie să fie un simbol de cont format doar din cifre (de "
       "exemplu 641)."},
      {{{"diurnaInterna", "abc"}},
       "Diurna internă trebuie să fie o sumă pozitivă sau zero, în formatul 1234.56."},
      {{{"diurnaCazare", "-1"}},
       "Indemnizația de cazare trebuie să fie o sumă pozitivă sau zero, în formatul 1234.56."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fails("set_payroll_config_cmd", {{"companyId", kCompanyA}, {"input", r.input}}),
              validation(r.message))
        << r.input;
  }
  EXPECT_EQ(ok("get_payroll_config_cmd", {{"companyId", kCompanyA}})["isOverride"], false);
  const Json stored = ok("set_payroll_config_cmd",
                         {{"companyId", kCompanyA},
                          {"input", {{"contCas", " 4318 "}, {"diurnaPlafonNeimpozabil", "60"}}}});
  EXPECT_EQ(stored["cas"], "4318");
  EXPECT_EQ(stored["cass"], "4316");
  EXPECT_EQ(stored["diurnaPlafonNeimpozabil"], "60");
  EXPECT_EQ(stored["isOverride"], true);
  EXPECT_EQ(ok("reset_payroll_config_cmd", {{"companyId", kCompanyA}}), defaults);
}

TEST_F(PayrollRecords, AdditionsAndDeductionsOfARealMonth) {
  const std::string emp = employee()["id"];
  const auto spor = [&](Json extra) {
    Json input = {
        {"companyId", kCompanyA}, {"employeeId", emp}, {"period", "2026-03"}, {"amount", "150.50"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return call("create_spor", {{"input", input}});
  };
  const auto retinere = [&](Json extra) {
    Json input = {
        {"companyId", kCompanyA}, {"employeeId", emp}, {"period", "2026-03"}, {"amount", "100"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) input[it.key()] = it.value();
    return call("create_retinere", {{"input", input}});
  };
  for (const char* period : {"2026/03", "2026-3", "2026-13", "26-03-1"}) {
    EXPECT_EQ(spor({{"period", period}}).value(),
              validation("Perioada spor trebuie să fie în format YYYY-MM."))
        << period;
    EXPECT_EQ(retinere({{"period", period}}).value(),
              validation("Perioada reținere trebuie să fie în format YYYY-MM."))
        << period;
  }
  EXPECT_EQ(
      spor({{"amount", "1e3"}}).value(),
      validation("Suma spor invalidă — folosiți formatul 1234.56 (fără notație științifică)."));
  EXPECT_EQ(spor({{"amount", "12,50"}}).value(),
            validation("Suma spor invalidă — folosiți formatul 1234.56."));
  EXPECT_EQ(spor({{"amount", "-1"}}).value(), validation("Suma spor nu poate fi negativă."));
  const Answer night = spor({{"amount", " 150.50 "}, {"kind", " noapte "}});
  ASSERT_TRUE(night.ok) << night.json;
  EXPECT_EQ(night.value()["amount"], "150.50");
  EXPECT_EQ(night.value()["kind"], "noapte");
  EXPECT_EQ(
      spor({{"kind", "noapte"}}).value(),
      validation("Există deja un spor de tip „noapte\" pentru acest angajat în perioada 2026-03."));
  EXPECT_TRUE(spor(Json::object()).ok);  // kind "alte"
  EXPECT_EQ(ok("list_sporuri", {{"companyId", kCompanyA}, {"period", "2026-03"}}).size(), 2u);

  EXPECT_EQ(retinere({{"amount", "0"}}).value(),
            validation("Suma reținere trebuie să fie strict pozitivă."));
  EXPECT_EQ(retinere({{"account", "4281"}}).value(),
            validation("Contul reținerii trebuie să fie 427, 4282 sau 462."));
  const Json child = retinere({{"kind", "pensie_alimentara"}, {"account", " 4282 "}}).value();
  EXPECT_EQ(child["priority"], 1);
  EXPECT_EQ(child["account"], "4282");
  const Json plain = retinere(Json::object()).value();
  EXPECT_EQ(plain["priority"], 2);
  EXPECT_EQ(plain["account"], "427");
  Json upd = {{"id", plain["id"]}, {"companyId", kCompanyA}, {"input", {{"amount", "-3"}}}};
  EXPECT_EQ(fails("update_retinere", upd),
            validation("Suma reținere trebuie să fie strict pozitivă."));
  upd["input"] = {{"kind", "pensie_alimentara"}};
  EXPECT_EQ(ok("update_retinere", upd)["priority"], 2);
  const Json list = ok("list_retineri", {{"companyId", kCompanyA}, {"period", "2026-03"}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], child["id"]);
  EXPECT_EQ(fails("delete_spor", {{"id", night.value()["id"]}, {"companyId", kCompanyB}}),
            not_found());
}

TEST_F(PayrollRecords, SecondaryOfficesAndTheEmployeeRegister) {
  EXPECT_EQ(
      fails("create_secondary_office", {{"companyId", kCompanyA}, {"cif", "  "}, {"name", ""}}),
      validation("CIF sediu secundar invalid — verificați cifra de control."));
  EXPECT_EQ(
      fails("create_secondary_office", {{"companyId", kCompanyA}, {"cif", "18"}, {"name", ""}}),
      validation("CIF sediu secundar invalid — verificați cifra de control."));
  const Json office = ok("create_secondary_office",
                         {{"companyId", kCompanyA}, {"cif", " RO19 "}, {"name", " Depozit "}});
  EXPECT_EQ(office["cif"], "RO19");
  EXPECT_EQ(office["name"], "Depozit");
  EXPECT_EQ(
      fails("create_secondary_office", {{"companyId", kCompanyA}, {"cif", "RO19"}, {"name", ""}}),
      validation("Există deja un sediu secundar cu CIF RO19."));
  EXPECT_EQ(ok("list_secondary_offices", {{"companyId", kCompanyA}}).size(), 1u);

  employee({{"fullName", "Zeta, Ion"},
            {"functia", "=SUM(A1)"},
            {"tipContract", "P2"},
            {"oreNorma", 6},
            {"employmentDate", "2026-01-05"},
            {"contractEndDate", "2026-12-31"},
            {"grossSalary", "3000.50"}});
  employee({{"fullName", "Avram Ana"}, {"codCor", "251201"}});
  testing::TempDir dir;
  const auto csv = dir.path() / "registru.csv";
  EXPECT_EQ(ok("export_reges_register", {{"companyId", kCompanyA}, {"destPath", csv.string()}}),
            csv.string());
  std::ifstream in(csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "Nume,CNP,Funcția,Cod COR,Tip contract,Durată contract,Data angajării,Data încetării,"
            "Ore normă/zi,Salariu brut (RON)\n"
            "Avram Ana,1800101221144,,251201,CIM normă întreagă,nedeterminată,,,8,4050.00\n"
            "\"Zeta, Ion\",1800101221144,'=SUM(A1),,CIM part-time P2,determinată,2026-01-05,"
            "2026-12-31,6,3000.50\n");
  for (const char* name : {"registru.xlsx", "registru.zip"}) {
    EXPECT_EQ(fails("export_reges_register",
                    {{"companyId", kCompanyA}, {"destPath", (dir.path() / name).string()}}),
              validation("Registrul salariaților se exportă ca fișier CSV: alegeți un nume cu "
                         "extensia .csv."));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / name));
  }
}

}  // namespace
}  // namespace tovanel
