#include "ubl/generator.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ubl/support/fixtures.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(TOVANEL_SOURCE_DIR) / "tests/fixtures/ubl"; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// TOVANEL_UPDATE_GOLDEN=1 rewrites the files; a changed file then shows up in review.
TEST(UblWriter, FixturesMatchTheirGoldenFilesByteForByte) {
  const bool update = std::getenv("TOVANEL_UPDATE_GOLDEN") != nullptr;
  for (const test::UblFixture& fixture : test::ubl_fixtures()) {
    const std::string xml = ubl::write_ubl_invoice(fixture.data);
    const fs::path path = golden_dir() / (fixture.name + ".xml");
    if (update) {
      std::ofstream(path, std::ios::binary) << xml;
      continue;
    }
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(xml, read_file(path)) << fixture.name;
    EXPECT_EQ(xml, ubl::write_ubl_invoice(fixture.data)) << "not deterministic";
  }
}

bool generator_contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(UblWriter, StornoIsACreditNoteWithPositiveQuantitiesAndAReference) {
  const auto fixtures = test::ubl_fixtures();
  const std::string xml = ubl::write_ubl_invoice(fixtures[4].data);
  EXPECT_TRUE(
      xml.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><CreditNote "));
  EXPECT_TRUE(generator_contains(xml, "<cbc:CreditNoteTypeCode>381<"));
  EXPECT_FALSE(generator_contains(xml, "InvoiceTypeCode"));
  EXPECT_TRUE(generator_contains(
      xml, "<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>FACT-0001<"));
  EXPECT_TRUE(generator_contains(xml, "<cbc:CreditedQuantity unitCode=\"H87\">10.000000<"));
  EXPECT_TRUE(generator_contains(xml, "<cbc:PayableAmount currencyID=\"RON\">151.25<"));
  EXPECT_FALSE(generator_contains(xml, ">-"));
}

TEST(UblWriter, NumbersTextsAndGroups) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.lines[0].vat_rate = "21.0";
  d.lines[0].subtotal_amount = "50.005";
  d.lines[0].name = "A & <B>\x07";
  d.lines[0].quantity = "abc";
  d.lines[1].unit_price = "12,50";
  d.lines.push_back(d.lines[1]);
  d.lines[2].position = 3;
  d.lines[2].vat_rate = "5";
  d.company.iban = std::string(
      "RO49\x01"
      "AAAA");
  d.invoice.payment_means_code =
      "3\x02"
      "0";
  d.invoice.currency = "ron";
  const std::string xml = ubl::write_ubl_invoice(d);
  EXPECT_TRUE(generator_contains(xml, "<cbc:Name>A &amp; &lt;B&gt;</cbc:Name>"));
  EXPECT_TRUE(generator_contains(xml, "<cbc:InvoicedQuantity unitCode=\"H87\">0.000000<"));
  EXPECT_TRUE(generator_contains(xml, "<cbc:PriceAmount currencyID=\"ron\">0.00<"));
  // 21.0 and 21 share one group (50.01 + 200.00); the groups sort as text.
  EXPECT_TRUE(generator_contains(xml, "<cbc:TaxableAmount currencyID=\"ron\">250.01<"));
  EXPECT_LT(xml.find("<cbc:TaxableAmount currencyID=\"ron\">250.01<"),
            xml.find("<cbc:TaxableAmount currencyID=\"ron\">200.00<"));
  EXPECT_FALSE(generator_contains(xml, "TaxCurrencyCode"));
  // Control characters never reach the document, not even in the IBAN or the code.
  EXPECT_TRUE(generator_contains(xml, "<cbc:ID>RO49AAAA</cbc:ID>"));
  EXPECT_TRUE(generator_contains(xml, "<cbc:PaymentMeansCode>30<"));
  EXPECT_FALSE(generator_contains(xml, "\x07"));
  EXPECT_EQ(xml.find('\n'), std::string::npos);
}

// The payee's account goes out without blanks; cash (code 10) is paid to no account.
TEST(UblWriter, PayeeAccountOfThePaymentMeans) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.company.iban =
      "ro49 aaaa 1b31\xC2\xA0"
      "0075 9384 0000";
  std::string xml = ubl::write_ubl_invoice(d);
  EXPECT_TRUE(generator_contains(
      xml, "<cac:PayeeFinancialAccount><cbc:ID>RO49AAAA1B31007593840000</cbc:ID>"));
  d.invoice.payment_means_code = "10";
  xml = ubl::write_ubl_invoice(d);
  EXPECT_TRUE(generator_contains(xml, "<cbc:PaymentMeansCode>10<"));
  EXPECT_FALSE(generator_contains(xml, "PayeeFinancialAccount"));
}

TEST(UblWriter, ForeignCurrencyHasASecondTaxTotalInLei) {
  ubl::UblInvoiceData d = test::ubl_fixtures()[1].data;
  EXPECT_TRUE(generator_contains(ubl::write_ubl_invoice(d),
                                 "<cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">45.05<"));
  for (std::optional<double> rate :
       {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0)}) {
    d.invoice.exchange_rate = rate;
    EXPECT_TRUE(generator_contains(ubl::write_ubl_invoice(d),
                                   "<cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">10.01<"));
  }
}

TEST(UblWriter, IntraCommunityDeliveryCarriesTheFullAddress) {
  const std::string xml = ubl::write_ubl_invoice(test::ubl_fixtures()[3].data);
  EXPECT_TRUE(generator_contains(
      xml,
      "<cac:DeliveryLocation><cac:Address><cbc:StreetName>Hauptstraße 12<"
      "/cbc:StreetName><cbc:CityName>München</cbc:CityName><cbc:CountrySubentity>"
      "Bayern</cbc:CountrySubentity><cac:Country><cbc:IdentificationCode>DE<"));
}

TEST(UblWriter, FormatAmount) {
  const std::pair<const char*, const char*> cases[] = {{"1234.5", "1234.50"}, {"10.005", "10.01"},
                                                       {"-2.345", "-2.35"},   {"", "0.00"},
                                                       {"x", "0.00"},         {" 7 ", "7.00"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ubl::format_amount_2dp(in), out) << in;
}

}  // namespace
}  // namespace tovanel
