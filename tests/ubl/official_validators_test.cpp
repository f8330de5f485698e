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

#include "support/official.hpp"
#include "ubl/generator.hpp"
#include "ubl/support/fixtures.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class OfficialValidators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::validators_installed()) << "run scripts/install-deps";
    dir_ = fs::temp_directory_path() / ("tovanel-ubl-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
  }
  void TearDown() override { fs::remove_all(dir_); }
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
    EXPECT_TRUE(test::schema_valid(dir_ / "in" / name)) << name;
  }
  const auto national = test::fatal_findings(test::cius_ro_stylesheet(), dir_ / "in", dir_ / "ro");
  const auto european = test::fatal_findings(test::en16931_stylesheet(), dir_ / "in", dir_ / "en");
  for (const auto& [name, is_credit] : credit) {
    EXPECT_EQ(national.at(name), std::set<std::string>{}) << name;
    EXPECT_EQ(european.at(name), std::set<std::string>{}) << name;
    // Nor the authority's warnings on a type code's list or an exempt line's reason.
    const auto every = test::report_ids(dir_ / "ro" / name, false);
    for (const char* id : {"UBL-CR-656", "UBL-CR-672", "UBL-CR-600", "UBL-CR-601"})
      EXPECT_FALSE(every.contains(id)) << name << " " << id;
  }
  EXPECT_TRUE(national.at("old_storno_as_invoice.xml").count("BR-CL-01"));
  EXPECT_TRUE(national.at("old_k_country_only.xml").count("BR-RO-180"));
  EXPECT_TRUE(national.at("transfer_without_iban.xml").count("BR-61"));
}

}  // namespace
}  // namespace tovanel
