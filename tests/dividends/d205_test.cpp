// D205: the register's residents grouped by CNP, compared with a file written by hand from
// the form's instructions (no usable schema of the form is published with the kit), the
// refusals, and the export through the declaration flow.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "domain/declarations/duk.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;
using util::Json;

std::string d205_read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class D205 : public CommandFixture {
 protected:
  D205() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', ' ro14399840 ', 'Alfa & Fiii SRL', ' Str. A 1 ', 'Iași', 'IS')");
  }
  int seq = 0;
  void dividend(const std::string& date, const std::string& cnp, const std::string& gross,
                const std::string& tax, const std::string& name, int resident = 1,
                const std::string& type = "PF") {
    const std::string n = std::to_string(++seq);
    db.exec(
        "INSERT INTO dividends (id, company_id, distribution_date, gross_amount, tax_rate, "
        "tax_amount, net_amount, shareholder, created_at, beneficiary_cnp, beneficiary_resident, "
        "beneficiary_type) VALUES ('d" +
        n + "', 'c1', '" + date + "', '" + gross + "', 10, '" + tax + "', '0', " +
        (name == "NULL" ? name : "'" + name + "'") + ", " + n + ", " +
        (cnp == "NULL" ? cnp : "'" + cnp + "'") + ", " + std::to_string(resident) + ", '" + type +
        "')");
  }
  void register_2025() {
    dividend("2025-06-10", "2850203400122", "100.40", "10.04", "Ion Mara");
    // The newest dividend has no name: the older one names the beneficiary.
    dividend("2025-12-31", " 2850203400122 ", "100.40", "10.04", " ");
    dividend("2025-03-01", "1800101221144", "0.50", "0.05", "Pop Ana");
    dividend("2025-04-01", "1800101221144", "900", "90", "Beta SRL", 1, "PJ");
    dividend("2025-04-01", "NULL", "900", "90", "John Doe", 0, "PF");
    dividend("2026-01-01", "1800101221144", "900", "90", "Pop Ana");
  }
  Json preview(int year = 2025, bool rect = false) {
    return {{"companyId", "c1"}, {"year", year}, {"isRectificative", rect}};
  }
};

TEST_F(D205, MatchesTheHandWrittenFile) {
  register_2025();
  const std::string golden =
      d205_read_file(fs::path(TOVANEL_SOURCE_DIR) / "tests/fixtures/d205/d205_2025.xml");
  EXPECT_EQ(call("preview_d205_xml", preview()).get<std::string>(), golden);
  std::string corrective = golden;
  corrective.replace(corrective.find("d_rec=\"0\""), 9, "d_rec=\"1\"");
  EXPECT_EQ(call("preview_d205_xml", preview(2025, true)).get<std::string>(), corrective);
}

TEST_F(D205, OnOneDayTheLastRecordedNameNamesTheBeneficiary) {
  // Recorded later, stored first: the creation time decides, not the row order.
  for (const char* row : {"('n1', 20, 'Ion Nou')", "('n2', 10, 'Ion Vechi')"}) {
    db.exec(std::string("INSERT INTO dividends (id, created_at, shareholder, company_id, "
                        "distribution_date, gross_amount, tax_rate, tax_amount, net_amount, "
                        "beneficiary_cnp) SELECT column1, column2, column3, 'c1', '2025-06-10', "
                        "'100', 10, '10', '90', '2850203400122' FROM (VALUES ") +
            row + ")");
  }
  const std::string xml = call("preview_d205_xml", preview()).get<std::string>();
  EXPECT_NE(xml.find("den1=\"Ion Nou\" baza1=\"200\" imp1=\"20\""), std::string::npos) << xml;
}

TEST_F(D205, RefusesWhatCannotBeDeclared) {
  EXPECT_EQ(refusal("preview_d205_xml", preview()),
            "Validation: Date invalide: D205: nu există beneficiari de dividende cu CNP pentru "
            "anul selectat.");
  dividend("2025-05-05", "1800101221144", "10", "1", "NULL");
  EXPECT_EQ(refusal("preview_d205_xml", preview()),
            "Validation: Date invalide: D205 2025: 1 beneficiar(i) fără nume — completați numele "
            "beneficiarului (câmp obligatoriu) înainte de export. CNP: 1800101221144.");
  dividend("2025-05-06", " ", "10", "1", "Ion Mara");
  EXPECT_EQ(refusal("preview_d205_xml", preview()),
            "Validation: Date invalide: D205 2025: 1 dividende rezidente fără CNP beneficiar — "
            "completați CNP-ul înainte de export (nerezidenții se raportează separat în D207).");
  db.exec("DELETE FROM dividends");
  dividend("2024-05-05", "1800101221144", "10", "1", "Pop Ana");
  EXPECT_NE(refusal("preview_d205_xml", preview(2024)), "");
  dividend("2025-05-05", "1800101221144", "10", "1", "Pop Ana");
  db.exec("UPDATE companies SET cui = 'RO' WHERE id = 'c1'");
  EXPECT_EQ(refusal("preview_d205_xml", preview()),
            "Validation: Date invalide: CUI-ul declarantului este obligatoriu pentru D205.");
}

TEST_F(D205, ExportRunsTheKitWhenInstalled) {
  register_2025();
  TempDir out;
  const fs::path dest = out.path() / "d205.xml";
  const auto args = [&](bool override) {
    return Json{{"params",
                 {{"companyId", "c1"},
                  {"year", 2025},
                  {"destPath", dest.string()},
                  {"isRectificative", false}}},
                {"skipDukOverride", override}};
  };
  {
    FakeKit kit("printf 'E: Suma de control invalidă\\n' > \"$7\"; echo Erori", "D205");
    ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
    const Json refused = call("export_d205_official", args(false));
    EXPECT_EQ(refused["written"], false);
    EXPECT_EQ(refused["path"], "");
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings"), 0);
  }
  {
    ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
    const Json unchecked = call("export_d205_official", args(false));
    EXPECT_EQ(unchecked["written"], true);
    EXPECT_EQ(unchecked["dukAvailable"], false);
  }
  EXPECT_EQ(d205_read_file(dest), call("preview_d205_xml", preview()).get<std::string>());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D205' AND period = "
                      "'2025'"),
            1);
}

TEST_F(D205, D207DeclaresNonResidentsByCountryAndIdentifier) {
  const auto foreign = [&](const std::string& id, const std::string& date,
                           const std::string& country, const std::string& tax_id,
                           const std::string& cnp, const std::string& gross, const std::string& tax,
                           const std::string& name) {
    db.exec(
        "INSERT INTO dividends (id, company_id, distribution_date, gross_amount, tax_rate, "
        "tax_amount, net_amount, shareholder, created_at, beneficiary_cnp, beneficiary_resident, "
        "beneficiary_type, beneficiary_country, beneficiary_foreign_tax_id) VALUES ('" +
        id + "', 'c1', '" + date + "', '" + gross + "', 5, '" + tax + "', '0', '" + name +
        "', 0, " + cnp + ", 0, 'PF', " + country + ", " + tax_id + ")");
  };
  EXPECT_EQ(refusal("preview_d207_xml", preview()),
            "Validation: Date invalide: D207: nu există beneficiari nerezidenți pentru anul "
            "selectat.");
  foreign("n1", "2025-06-10", "' de '", "'DE123'", "NULL", "100.40", "5.02", "Hans Müller");
  foreign("n2", "2025-05-10", "'DE'", "'DE123'", "NULL", "100.40", "5.02", "Hans M.");
  foreign("n3", "2025-04-01", "'AT'", "NULL", "'1800101221144'", "50", "2.5", "Wien GmbH");
  dividend("2025-04-01", "1800101221144", "900", "90", "Pop Ana");
  EXPECT_EQ(call("preview_d207_xml", preview()).get<std::string>(),
            d205_read_file(fs::path(TOVANEL_SOURCE_DIR) / "tests/fixtures/d205/d207_2025.xml"));

  TempDir out;
  const fs::path dest = out.path() / "d207.xml";
  ScopedEnv env(std::string(domain::kDukKitVariable), out.path().string());
  const Json result = call("export_d207_official", {{"params",
                                                     {{"companyId", "c1"},
                                                      {"year", 2025},
                                                      {"destPath", dest.string()},
                                                      {"isRectificative", false}}}});
  // Without a kit the answer says the file was not validated.
  EXPECT_EQ(result["written"], true);
  EXPECT_EQ(result["dukAvailable"], false);
  EXPECT_EQ(d205_read_file(dest), call("preview_d207_xml", preview()).get<std::string>());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'D207'"), 1);

  foreign("n4", "2025-12-01", "' '", "NULL", "NULL", "1", "0", "Jan Nowak");
  EXPECT_EQ(refusal("preview_d207_xml", preview()),
            "Validation: Date invalide: D207: beneficiarul nerezident „Jan Nowak” nu are țara de "
            "rezidență (Stat_R) — completați codul de țară (ex. DE, FR, NL).");
  db.exec("UPDATE dividends SET beneficiary_country = 'PL' WHERE id = 'n4'");
  db.exec("UPDATE companies SET cui = 'RO' WHERE id = 'c1'");
  EXPECT_EQ(refusal("preview_d207_xml", preview()),
            "Validation: Date invalide: CUI-ul declarantului este obligatoriu pentru D207.");
}

}  // namespace
}  // namespace tovanel::testing
