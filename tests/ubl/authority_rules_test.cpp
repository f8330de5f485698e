// The check a user sees before filing a received e-invoice by hand, against the authority's
// own stylesheet: on every published sample, and on samples with one rule broken (European
// or national), the same rules fire, and the hand road shows exactly their texts.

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
#include "ubl/european_rules.hpp"
#include "ubl/national_rules.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;
using util::Json;

constexpr const char* kBuyer = "RO8609468";

std::string broken(std::string xml, const std::string& from, const std::string& to) {
  const auto at = xml.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) xml.replace(at, from.size(), to);
  return xml;
}

// The text from the first `from` after `after` to the end of the next `to` removed.
std::string cut(std::string xml, const std::string& after, const std::string& from,
                const std::string& to) {
  const auto start = xml.find(from, xml.find(after));
  const auto end = xml.find(to, start);
  EXPECT_NE(end, std::string::npos) << from;
  if (end != std::string::npos) xml.erase(start, end + to.size() - start);
  return xml;
}

struct Breakage {
  const char* name;
  const char* from;
  const char* to;
};

TEST(AuthorityRules, HandRoadFiresTheAuthoritysRulesWithItsTexts) {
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
  // The documents this program issues, as a customer of ours would file them.
  for (const auto& entry :
       fs::directory_iterator(fs::path(TOVANEL_SOURCE_DIR) / "tests/fixtures/ubl")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    documents["issued_" + entry.path().filename().string()] =
        testing::addressed_to(text.str(), kBuyer);
  }
  // One rule broken at a time on a clean sample.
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
  // European rules: totals, a rate's VAT, missing parties, names and lines, code lists,
  // dates, decimals and cardinalities, each broken once.
  const Breakage european[] = {
      {"payable_plus_one.xml", "<cbc:PayableAmount currencyID=\"RON\">250.33",
       "<cbc:PayableAmount currencyID=\"RON\">251.33"},
      {"rate_vat_wrong.xml", "<cbc:TaxAmount currencyID=\"RON\">10.99",
       "<cbc:TaxAmount currencyID=\"RON\">11.99"},
      {"no_seller_name.xml",
       "<cbc:RegistrationName>The Sellercompany Incorporated</cbc:RegistrationName>", ""},
      {"lines_sum_wrong.xml", "<cbc:LineExtensionAmount currencyID=\"RON\">229.60",
       "<cbc:LineExtensionAmount currencyID=\"RON\">229.70"},
      {"bad_currency.xml", "<cbc:DocumentCurrencyCode>RON", "<cbc:DocumentCurrencyCode>XYZ"},
      {"tax_total_wrong.xml", "<cbc:TaxAmount currencyID=\"RON\">20.73",
       "<cbc:TaxAmount currencyID=\"RON\">20.83"},
      {"base_wrong.xml", "<cbc:TaxableAmount currencyID=\"RON\">183.23",
       "<cbc:TaxableAmount currencyID=\"RON\">193.23"},
      // A number beyond the decimal range: its sums disagree, they do not vanish.
      {"huge_base.xml", "<cbc:TaxableAmount currencyID=\"RON\">183.23",
       "<cbc:TaxableAmount currencyID=\"RON\">99999999999999999999999999999999"},
      {"bad_unit.xml", "unitCode=\"EA\"", "unitCode=\"QQQ\""},
      {"no_item_name.xml", "<cbc:Name>PATAT FRITES 10MM 10KG</cbc:Name>", "<cbc:Name></cbc:Name>"},
      {"three_decimals.xml", "<cbc:LineExtensionAmount currencyID=\"RON\">19.90",
       "<cbc:LineExtensionAmount currencyID=\"RON\">19.900"},
      {"bad_category.xml", "<cbc:ID>S</cbc:ID>", "<cbc:ID>X</cbc:ID>"},
      {"period_backwards.xml", "<cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>",
       "<cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode><cac:InvoicePeriod><cbc:StartDate>"
       "2015-01-31</cbc:StartDate><cbc:EndDate>2015-01-01</cbc:EndDate></cac:InvoicePeriod>"},
      {"two_categories.xml", "</cac:ClassifiedTaxCategory>",
       "</cac:ClassifiedTaxCategory><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>6"
       "</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
       "</cac:ClassifiedTaxCategory>"},
  };
  for (const Breakage& b : european) documents[b.name] = broken(clean, b.from, b.to);
  documents["no_lines.xml"] =
      cut(clean, "<cac:InvoiceLine>", "<cac:InvoiceLine>", "</Invoice>") + "</Invoice>";
  documents["no_customer_address.xml"] =
      cut(clean, "<cac:AccountingCustomerParty>", "<cac:PostalAddress>", "</cac:PostalAddress>");
  // Booleans and numbers read as the schema types them: 0 and 1 are an allowance and a
  // charge, and a price with a sign is a number.
  const std::string charges = documents.at("ubl_b2g_example0.xml");
  documents["allowance_total_wrong.xml"] =
      broken(charges, "<cbc:AllowanceTotalAmount currencyID=\"RON\">150<",
             "<cbc:AllowanceTotalAmount currencyID=\"RON\">140<");
  documents["credit_payable_wrong.xml"] =
      broken(documents.at("creditNote_ex.xml"), "<cbc:PayableAmount currencyID=\"SEK\">500<",
             "<cbc:PayableAmount currencyID=\"SEK\">500.5<");
  documents["allowance_zero.xml"] =
      broken(broken(charges, "<cbc:ChargeIndicator>false</cbc:ChargeIndicator><!--charge-->",
                    "<cbc:ChargeIndicator> 0 </cbc:ChargeIndicator>"),
             "<cbc:Amount currencyID=\"RON\">150</cbc:Amount>",
             "<cbc:Amount currencyID=\"RON\">150.001</cbc:Amount>");
  documents["charge_one.xml"] =
      broken(broken(charges, "<cbc:ChargeIndicator>true</cbc:ChargeIndicator><!--charge-->",
                    "<cbc:ChargeIndicator>1</cbc:ChargeIndicator>"),
             "<cbc:Amount currencyID=\"RON\">100</cbc:Amount>",
             "<cbc:Amount currencyID=\"RON\">100.001</cbc:Amount>");
  documents["signed_price.xml"] =
      broken(clean, "<cbc:PriceAmount currencyID=\"RON\">9.95</cbc:PriceAmount>",
             "<cbc:PriceAmount currencyID=\"RON\">+9.95</cbc:PriceAmount>");
  documents["negative_price.xml"] =
      broken(clean, "<cbc:PriceAmount currencyID=\"RON\">9.95</cbc:PriceAmount>",
             "<cbc:PriceAmount currencyID=\"RON\">-9.95E0</cbc:PriceAmount>");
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
    const std::set<std::string>& expected = official.at(name);
    std::set<std::string> found;
    std::vector<std::string> texts;
    for (const auto& f : ubl::check_european_rules(xml)) {
      found.insert(f.id);
      texts.push_back(f.text);
    }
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
  for (const char* id :
       {"BR-RO-DT003", "BR-RO-010", "BR-RO-100",    "BR-RO-L302",   "BR-RO-030", "BR-RO-081",
        "BR-RO-091",   "BR-RO-065", "BR-DEC-RO-01", "BR-DEC-RO-05", "BR-27",     "BR-CO-16",
        "BR-S-09",     "BR-06",     "BR-16",        "BR-CO-10",     "BR-CL-04",  "BR-CO-14",
        "BR-CO-15",    "BR-S-08",   "BR-CL-23",     "BR-25",        "BR-DEC-23", "BR-CL-17",
        "BR-29",       "UBL-SR-48", "BR-10",        "BR-CO-11",     "BR-DEC-01", "BR-DEC-05",
        "UBL-DT-01"})
    EXPECT_TRUE(fired.contains(id)) << id;
}

// An invoice whose root holds `n` copies of `element`, with `lines` lines of one rate.
std::string many(int n, const std::string& element, int lines = 0) {
  std::string x =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
      "<cbc:ID>F1</cbc:ID><cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>";
  for (int i = 0; i < n; ++i) x += element;
  for (int i = 0; i < lines; ++i)
    x += "<cac:InvoiceLine><cbc:ID>" + std::to_string(i) +
         "</cbc:ID><cbc:LineExtensionAmount currencyID=\"RON\">1.00</cbc:LineExtensionAmount>"
         "<cac:Item><cbc:Name>P</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>"
         "<cbc:Percent>21</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
         "</cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>";
  return x + "</Invoice>";
}

TEST(AuthorityRules, WorkGrowsWithTheFileNotItsSquare) {
  // Thousands of elements one national context matches, whose tests read the document
  // only: each such test is evaluated once, not once per element.
  std::size_t evaluations = 0;
  ubl::check_national_rules(many(20000, "<cac:CreditNote/>"), &evaluations);
  EXPECT_LT(evaluations, 1000u);

  // The European rules' work doubles when the invoice does.
  std::size_t small = 0, large = 0;
  const auto few = ubl::check_european_rules(many(0, "", 2000), &small);
  ubl::check_european_rules(many(0, "", 4000), &large);
  EXPECT_LT(large, small * 21 / 10);
  for (const auto& f : few) EXPECT_NE(f.text, ubl::kEuropeanRulesStopped);

  // A file built so that a rule's work is the square of its size stops within its bound,
  // with the rules checked so far and a notice saying why the rest were not.
  std::string rates;
  for (int i = 0; i < 3000; ++i) {
    const std::string rate = std::to_string(i) + ".5";
    rates +=
        "<cac:TaxTotal><cac:TaxSubtotal><cbc:TaxableAmount>1</cbc:TaxableAmount><cac:TaxCategory>"
        "<cbc:ID>S</cbc:ID><cbc:Percent>" +
        rate +
        "</cbc:Percent><cac:TaxScheme><cbc:ID>VAT"
        "</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
  }
  std::size_t steps = 0;
  const auto stopped = ubl::check_european_rules(many(1, rates, 3000), &steps);
  ASSERT_FALSE(stopped.empty());
  EXPECT_EQ(stopped.back().text, ubl::kEuropeanRulesStopped);
  EXPECT_LT(steps, 1000u * (many(1, rates, 3000).size()));
}

}  // namespace
}  // namespace tovanel
