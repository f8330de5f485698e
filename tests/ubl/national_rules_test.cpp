// The check a user sees before filing a received e-invoice by hand, against the authority's
// own stylesheet: on every published sample, and on samples with one national rule broken,
// the same national rules fire, and the hand road shows exactly their texts.

#include "ubl/national_rules.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/backend.hpp"
#include "support/official.hpp"
#include "support/zip_fixture.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;
using util::Json;

constexpr const char* kBuyer = "RO8609468";

// The national rules' ids, as the stylesheet names them beside the European ones.
bool national(const std::string& id) {
  return id.starts_with("BR-RO-") || id.starts_with("BR-DEC-RO-");
}

std::string broken(std::string xml, const std::string& from, const std::string& to) {
  const auto at = xml.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) xml.replace(at, from.size(), to);
  return xml;
}

TEST(NationalRules, HandRoadFiresTheAuthoritysRulesWithItsTexts) {
  ASSERT_TRUE(test::validators_installed()) << "run scripts/install-deps";
  // Every published sample, as the authority would deliver it to the company.
  std::map<std::string, std::string> documents;
  for (const auto& entry : fs::recursive_directory_iterator(test::kValidationDir / "samples")) {
    if (entry.path().extension() != ".xml") continue;
    const std::string name = entry.path().filename().string();
    documents[name] = testing::addressed_to(
        testing::read_sample(fs::relative(entry.path(), test::kValidationDir / "samples").string()),
        kBuyer);
  }
  // One national rule broken at a time on a clean sample.
  const std::string clean = documents.at("ubl_b2g_example1.xml");
  documents["bad_date.xml"] = broken(clean, "<cbc:DueDate>2015-01-09", "<cbc:DueDate>2015-02-30");
  documents["no_digit.xml"] = broken(clean, "<cbc:ID>12115118</cbc:ID>", "<cbc:ID>FARA</cbc:ID>");
  // A supplier in Bucharest whose locality is no sector.
  documents["sector.xml"] = broken(clean, "<cbc:CountrySubentity>RO-AB</cbc:CountrySubentity>",
                                   "<cbc:CountrySubentity>RO-B</cbc:CountrySubentity>");
  // A supplier address with neither street nor locality.
  documents["no_street.xml"] =
      broken(broken(clean, "<cbc:StreetName>Main street</cbc:StreetName>", ""),
             "<cbc:CityName>Big city</cbc:CityName>", "<cbc:CityName> </cbc:CityName>");
  // Standard-rated lines from a supplier without a VAT id.
  documents["no_vat_id.xml"] = broken(clean, "<cbc:CompanyID>RO1111111111118</cbc:CompanyID>",
                                      "<cbc:CompanyID> </cbc:CompanyID>");
  documents["long_note.xml"] =
      broken(clean, "<cbc:IssueDate>",
             "<cbc:Note>" + std::string(301, 'n') + "</cbc:Note><cbc:IssueDate>");

  const fs::path dir =
      fs::temp_directory_path() / ("tovanel-national-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  for (const auto& [name, xml] : documents)
    std::ofstream(dir / "in" / name, std::ios::binary) << xml;
  const auto official = test::fatal_findings(test::cius_ro_stylesheet(), dir / "in", dir / "out");
  fs::remove_all(dir);

  testing::Backend backend;
  backend.db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('co-a', '" +
      std::string(kBuyer) + "', 'Cumpărător SRL', 'Str. 1', 'Cluj', 'CJ')");
  std::set<std::string> fired;
  for (const auto& [name, xml] : documents) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(official.contains(name));
    std::set<std::string> expected;
    for (const std::string& id : official.at(name))
      if (national(id)) expected.insert(id);
    std::set<std::string> found;
    std::vector<std::string> texts;
    for (const auto& f : ubl::check_national_rules(xml)) {
      found.insert(f.id);
      texts.push_back(f.text);
    }
    EXPECT_EQ(found, expected);
    fired.insert(found.begin(), found.end());
    const Answer a = backend.call("import_invoice_xml",
                                  {{"xmlContent", xml}, {"companyId", "co-a"}, {"dryRun", true}});
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.value()["errors"], Json::array()) << a.json;
    EXPECT_EQ(a.value()["warnings"], Json(texts));
    EXPECT_EQ(a.value()["warnings"].dump().find("DueDate"), std::string::npos);
  }
  // The broken samples do break their rules, so the comparison covers them.
  for (const char* id : {"BR-RO-DT003", "BR-RO-010", "BR-RO-100", "BR-RO-L302", "BR-RO-030",
                         "BR-RO-081", "BR-RO-091", "BR-RO-065"})
    EXPECT_TRUE(fired.contains(id)) << id;
}

}  // namespace
}  // namespace tovanel
