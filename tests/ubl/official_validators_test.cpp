// Every fixture document through the OASIS UBL 2.1 schema, the authority's CIUS-RO 1.0.9
// stylesheet and the CEN EN 16931 1.3.16 stylesheet. A document counts as refused when any
// failed assert or successful report carries flag="fatal". The documents written the old
// way (a storno as an Invoice with 381, a delivery address holding only the country, a
// transfer without the account) must still be refused, so the check itself is known to bite.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "ubl/generator.hpp"
#include "ubl/support/fixtures.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

const fs::path kValidation = TOVANEL_VALIDATION_DIR;
constexpr const char* kSaxon = "/usr/share/java/Saxon-HE.jar";

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void collect_fatal(xmlNode* node, std::set<std::string>& ids) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      const std::string name = reinterpret_cast<const char*>(node->name);
      if (name == "failed-assert" || name == "successful-report") {
        xmlChar* flag = xmlGetProp(node, BAD_CAST "flag");
        xmlChar* id = xmlGetProp(node, BAD_CAST "id");
        if (flag && std::string(reinterpret_cast<char*>(flag)) == "fatal") {
          ids.insert(id ? reinterpret_cast<char*>(id) : "?");
        }
        xmlFree(flag);
        xmlFree(id);
      }
      collect_fatal(node->children, ids);
    }
  }
}

std::set<std::string> fatal_ids(const fs::path& svrl) {
  std::set<std::string> ids;
  xmlDocPtr doc = xmlReadFile(svrl.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) return {"unreadable SVRL"};
  collect_fatal(xmlDocGetRootElement(doc), ids);
  xmlFreeDoc(doc);
  return ids;
}

class OfficialValidators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kSaxon)) << "Saxon-HE missing: run scripts/install-deps";
    ASSERT_EQ(std::system("command -v xmllint >/dev/null && command -v java >/dev/null"), 0);
    dir_ = fs::temp_directory_path() / ("tovanel-ubl-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Stylesheet file -> (document -> fatal rule ids).
  std::map<std::string, std::set<std::string>> run_stylesheet(const fs::path& xslt,
                                                              const std::string& tag) {
    const fs::path out = dir_ / tag;
    fs::create_directories(out);
    const std::string command =
        "java -cp " + std::string(kSaxon) + " net.sf.saxon.Transform -xsl:" + xslt.string() +
        " -s:" + (dir_ / "in").string() + " -o:" + out.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::set<std::string>> result;
    for (const auto& entry : fs::directory_iterator(dir_ / "in")) {
      result[entry.path().filename().string()] = fatal_ids(out / entry.path().filename());
    }
    return result;
  }

  bool schema_valid(const fs::path& document, bool credit_note) {
    const fs::path xsd = kValidation / "ubl-2.1/xsdrt/maindoc" /
                         (credit_note ? "UBL-CreditNote-2.1.xsd" : "UBL-Invoice-2.1.xsd");
    const std::string command = "xmllint --noout --nonet --schema " + xsd.string() + " " +
                                document.string() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  fs::path dir_;
};

TEST_F(OfficialValidators, FixturesPassAndTheOldFormsAreRefused) {
  std::map<std::string, bool> credit;
  for (const test::UblFixture& fixture : test::ubl_fixtures()) {
    const std::string xml = ubl::write_ubl_invoice(fixture.data);
    write(dir_ / "in" / (fixture.name + ".xml"), xml);
    credit[fixture.name + ".xml"] = fixture.data.billing_reference.has_value();
  }
  const auto fixtures = test::ubl_fixtures();
  // A storno written as an Invoice with type 381.
  {
    std::string xml = ubl::write_ubl_invoice(fixtures[0].data);
    xml = std::regex_replace(xml, std::regex(">380<"), ">381<");
    write(dir_ / "in" / "old_storno_as_invoice.xml", xml);
  }
  // An intra-community delivery place holding only the country.
  {
    std::string fixed = ubl::write_ubl_invoice(fixtures[3].data);
    const auto start = fixed.find("<cac:DeliveryLocation><cac:Address>") + 35;
    const auto country = fixed.find("<cac:Country>", start);
    fixed.erase(start, country - start);
    write(dir_ / "in" / "old_k_country_only.xml", fixed);
  }
  // A credit transfer without the supplier's account.
  {
    ubl::UblInvoiceData data = fixtures[0].data;
    data.company.iban.reset();
    write(dir_ / "in" / "transfer_without_iban.xml", ubl::write_ubl_invoice(data));
  }

  for (const auto& [name, is_credit] : credit) {
    EXPECT_TRUE(schema_valid(dir_ / "in" / name, is_credit)) << name;
  }
  const auto national =
      run_stylesheet(kValidation / "cius-ro-1.0.9/EN16931-CIUS_RO-UBL-validation.xslt", "ro");
  const auto european =
      run_stylesheet(kValidation / "en16931-1.3.16/EN16931-UBL-validation.xslt", "en");
  for (const auto& [name, is_credit] : credit) {
    EXPECT_EQ(national.at(name), std::set<std::string>{}) << name;
    EXPECT_EQ(european.at(name), std::set<std::string>{}) << name;
  }
  EXPECT_TRUE(national.at("old_storno_as_invoice.xml").count("BR-CL-01"));
  EXPECT_TRUE(national.at("old_k_country_only.xml").count("BR-RO-180"));
  EXPECT_TRUE(national.at("transfer_without_iban.xml").count("BR-61"));
}

}  // namespace
}  // namespace tovanel
