#include "ubl/received_reader.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ubl/invoice_archive.hpp"

namespace tovanel::ubl {
namespace {

constexpr const char* kToday = "2026-03-01";

std::string sample(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_VALIDATION_DIR) + "/samples/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ParsedReceivedInvoice received_reader_read(const std::string& xml) {
  return read_received_ubl(xml, kToday);
}

// A CIUS-RO-shaped invoice; `body` goes after the document's own header.
std::string invoice(const std::string& body, const std::string& root = "Invoice") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root +
         " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:" + root +
         "-2\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\">" + body + "</" + root + ">";
}

const std::string kSupplier =
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RO123</"
    "cbc:CompanyID>"
    "</cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Furnizor "
    "SRL</cbc:RegistrationName>"
    "<cbc:CompanyID>J40/1/2020</cbc:CompanyID></cac:PartyLegalEntity></cac:Party></"
    "cac:AccountingSupplierParty>";

std::string tax_total(const std::string& amount, const std::string& subtotals = "") {
  return "<cac:TaxTotal><cbc:TaxAmount currencyID=\"X\">" + amount + "</cbc:TaxAmount>" +
         subtotals + "</cac:TaxTotal>";
}

std::string subtotal(const std::string& base, const std::string& vat, const std::string& id,
                     const std::string& percent) {
  return "<cac:TaxSubtotal><cbc:TaxableAmount>" + base + "</cbc:TaxableAmount><cbc:TaxAmount>" +
         vat + "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + id + "</cbc:ID><cbc:Percent>" +
         percent + "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>";
}

void expect_line(const ParsedVatLine& l, const char* rate, const char* cat, const char* base,
                 const char* vat) {
  EXPECT_EQ(l.vat_rate, rate);
  EXPECT_EQ(l.vat_category, cat);
  EXPECT_EQ(l.base_amount, base);
  EXPECT_EQ(l.vat_amount, vat);
}

TEST(ReceivedReader, SamplesGiveTheirRecords) {
  struct Case {
    const char* file;
    const char* cui;
    const char* date;
    const char* currency;
    const char* total;
    const char* net;
    const char* vat;
    const char* vat_document;
    const char* vat_ron;
    std::size_t lines;
  };
  const Case cases[] = {
      {"ubl_b2g_example1.xml", "RO1111111111118", "2015-01-09", "RON", "250.33", "229.60", "20.73",
       "20.73", "20.73", 2},
      // EUR with the RON VAT in a second TaxTotal: the VAT in the document currency, the lei
      // figure beside it.
      {"ubl_b2g_example3.xml", "RO1111111111118", "2020-02-13", "EUR", "1246.00", "1246.00",
       "274.12", "274.12", "628.62", 1},
      // A referenced invoice's IssueDate (2013-03-10) does not replace the document's own.
      {"ubl_b2g_example5.xml", "RO1111111111118", "2013-04-10", "DKK", "2337.50", "4000.00",
       "675.00", "675.00", "628.62", 2},
      // Credit notes are read with their amounts' signs turned.
      {"exemple_Invoice_CreditNote/creditNote_ex.xml", "SE123451234501", "2018-07-31", "SEK",
       "-500", "-400", "-100", "-100", "-249", 1},
      {"exemple_Invoice_CreditNote/eInvoice_ex.xml", "RO1234567890", "2022-05-31", "RON",
       "41340576.71", "34741984.11", "6598592.6", "6598592.6", "6598592.6", 3},
      {"ubl-tc434-creditnote1.xml", "BE0000000196", "2019-09-23", "EUR", "-100.11", "-100.11",
       "0.00", "0.00", "-", 1},
      // Five lines carry TaxTotals of their own: only the document's is its VAT, and a EUR
      // invoice without a tax currency has no lei figure nor a rate of its own.
      {"oasis-UBL-Invoice-2.1-Example.xml", "DK12345", "2009-12-15", "EUR", "729", "1436.5",
       "292.20", "292.20", "-", 3},
      // The tax currency is EUR, not lei: no lei figure is taken from it.
      {"ubl-tc434-example5.xml", "NL16356706", "2013-04-10", "DKK", "2337.50", "4000.00", "675.00",
       "675.00", "-", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = received_reader_read(sample(c.file));
    EXPECT_EQ(r.issuer_cui, c.cui);
    EXPECT_NE(r.issuer_name, "Necunoscut");
    EXPECT_EQ(r.issue_date, c.date);
    EXPECT_EQ(r.currency, c.currency);
    EXPECT_EQ(r.total_amount, c.total);
    EXPECT_TRUE(r.total_amount_valid);
    EXPECT_EQ(r.net_amount.value_or("-"), c.net);
    EXPECT_EQ(r.vat_amount.value_or("-"), c.vat);
    EXPECT_EQ(r.vat_amount_document.value_or("-"), c.vat_document);
    EXPECT_EQ(r.vat_amount_ron.value_or("-"), c.vat_ron);
    EXPECT_EQ(r.vat_lines.size(), c.lines);
  }
  const auto credit = received_reader_read(sample("exemple_Invoice_CreditNote/creditNote_ex.xml"));
  EXPECT_EQ(credit.issuer_name, "Säljbolaget AB");
  ASSERT_EQ(credit.vat_lines.size(), 1u);
  expect_line(credit.vat_lines[0], "25", "S", "-400", "-100");
  EXPECT_TRUE(credit.credit_note);
  ASSERT_TRUE(credit.exchange_rate);
  EXPECT_DOUBLE_EQ(*credit.exchange_rate, 2.49);
  EXPECT_FALSE(received_reader_read(sample("ubl_b2g_example1.xml")).exchange_rate);
}

TEST(ReceivedReader, ForeignCurrencyRateFromTaxTotalsOrCalculationRate) {
  const std::string totals =
      tax_total("190.00", subtotal("1000.00", "190.00", "S", "19.00")) + tax_total("945.25");
  auto r = received_reader_read(
      invoice("<cbc:IssueDate>2024-03-05</cbc:IssueDate><cbc:DocumentCurrencyCode>eur</"
              "cbc:DocumentCurrencyCode>" +
              kSupplier + totals));
  EXPECT_EQ(r.currency, "EUR");
  EXPECT_EQ(r.vat_amount, "190.00");
  EXPECT_EQ(r.vat_amount_ron, "945.25");
  ASSERT_TRUE(r.exchange_rate);
  EXPECT_DOUBLE_EQ(*r.exchange_rate, 4.975);
  ASSERT_EQ(r.vat_lines.size(), 1u);
  expect_line(r.vat_lines[0], "19", "S", "1000.00", "190.00");

  // A TaxExchangeRate wins over the quotient; a PricingExchangeRate only when none was read.
  r = received_reader_read(
      invoice("<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:PricingExchangeRate>"
              "<cbc:CalculationRate>5.1</cbc:CalculationRate></"
              "cac:PricingExchangeRate><cac:TaxExchangeRate>"
              "<cbc:CalculationRate>4.9700</cbc:CalculationRate></cac:TaxExchangeRate>" +
              totals));
  EXPECT_DOUBLE_EQ(r.exchange_rate.value_or(0), 4.97);
  r = received_reader_read(
      invoice("<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:PricingExchangeRate>"
              "<cbc:CalculationRate>5.1</cbc:CalculationRate></cac:PricingExchangeRate>"));
  EXPECT_DOUBLE_EQ(r.exchange_rate.value_or(0), 5.1);

  // RON with two totals, and a zero first total, give no rate.
  EXPECT_FALSE(received_reader_read(invoice(totals)).exchange_rate);
  EXPECT_FALSE(
      received_reader_read(invoice("<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>" +
                                   tax_total("0.00") + tax_total("945.25")))
          .exchange_rate);
}

TEST(ReceivedReader, DerivedRateKeepsTheBanksFourDecimals) {
  // 190.00 EUR of VAT stated as 967.54 lei: the quotient 5.0923157... is the rate 5.0923.
  const std::string totals = tax_total("190.00") + tax_total("967.54");
  auto r = received_reader_read(
      invoice("<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>" + totals));
  EXPECT_DOUBLE_EQ(r.exchange_rate.value_or(0), 5.0923);
  // A stated rate is taken as written.
  r = received_reader_read(
      invoice("<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:TaxExchangeRate>"
              "<cbc:CalculationRate>5.092294</cbc:CalculationRate></cac:TaxExchangeRate>" +
              totals));
  EXPECT_DOUBLE_EQ(r.exchange_rate.value_or(0), 5.092294);
}

TEST(ReceivedReader, CreditNoteByRootOrTypeCodeTurnsEverySign) {
  const std::string body =
      kSupplier +
      tax_total("105.00",
                subtotal("500.00", "105.00", "S", "21") + subtotal("-10.00", "0.00", "E", "0")) +
      "<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount>490.00</cbc:TaxExclusiveAmount>"
      "<cbc:PayableAmount>595.00</cbc:PayableAmount></cac:LegalMonetaryTotal>";
  const std::string invoice_381 = invoice("<cbc:InvoiceTypeCode>381</cbc:InvoiceTypeCode>" + body);
  const std::string credit_root =
      invoice("<cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>" + body, "CreditNote");
  for (const auto& xml : {invoice_381, credit_root}) {
    const auto r = received_reader_read(xml);
    EXPECT_TRUE(r.credit_note);
    EXPECT_EQ(r.total_amount, "-595.00");
    EXPECT_EQ(r.net_amount, "-490.00");
    EXPECT_EQ(r.vat_amount, "-105.00");
    EXPECT_EQ(r.vat_amount_document, "-105.00");
    ASSERT_EQ(r.vat_lines.size(), 2u);
    expect_line(r.vat_lines[0], "21", "S", "-500.00", "-105.00");
    // A negative line of a credit note adds back; a zero stays unsigned.
    expect_line(r.vat_lines[1], "0", "E", "10.00", "0.00");
  }
  // An invoice (380), and a 381 that is only a line's or a reference's code, keep their signs.
  for (const auto& xml :
       {invoice("<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>" + body),
        invoice("<cac:BillingReference><cbc:InvoiceTypeCode>381</cbc:InvoiceTypeCode>"
                "</cac:BillingReference>" +
                body)}) {
    const auto r = received_reader_read(xml);
    EXPECT_FALSE(r.credit_note);
    EXPECT_EQ(r.total_amount, "595.00");
  }
}

TEST(ReceivedReader, DocumentIdGivesSeriesAndNumber) {
  struct Case {
    const char* id;
    std::optional<std::string> series, number;
  };
  const Case cases[] = {
      {"FCT-0012", "FCT", "FCT-0012"},
      {"FA 12/2025", "FA", "FA 12/2025"},
      {"  AB123 ", "AB", "AB123"},
      {"TOSL108", "TOSL", "TOSL108"},
      {"2025-0007", std::nullopt, "2025-0007"},
      {"ABC", std::nullopt, "ABC"},
      {"-12", std::nullopt, "-12"},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto [series, number] = split_document_id(c.id);
    EXPECT_EQ(series, c.series);
    EXPECT_EQ(number, c.number);
  }
  // The root's ID only: a line's or a party's ID is not the document's.
  const auto r = received_reader_read(invoice(
      "<cbc:ID>INV 77</cbc:ID><cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>" + kSupplier));
  EXPECT_EQ(r.series, "INV");
  EXPECT_EQ(r.number, "INV 77");
  EXPECT_FALSE(received_reader_read(invoice(kSupplier)).number);
}

TEST(ReceivedReader, SupplierIdentity) {
  // A supplier that is not a VAT payer keeps its identity from PartyLegalEntity.
  const std::string no_vat =
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Mic PFA"
      "</cbc:RegistrationName><cbc:CompanyID>4567890</cbc:CompanyID></cac:PartyLegalEntity></"
      "cac:Party>"
      "</cac:AccountingSupplierParty>";
  const std::string customer =
      "<cac:AccountingCustomerParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RO999</"
      "cbc:CompanyID>"
      "</cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Client</"
      "cbc:RegistrationName>"
      "</cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>";
  auto r = received_reader_read(invoice(customer + no_vat));
  EXPECT_EQ(r.issuer_cui, "4567890");
  EXPECT_EQ(r.issuer_name, "Mic PFA");
  // The tax scheme's code comes first, as written (prefix kept).
  r = received_reader_read(invoice(kSupplier + customer));
  EXPECT_EQ(r.issuer_cui, "RO123");
  EXPECT_EQ(r.issuer_name, "Furnizor SRL");
  r = received_reader_read(invoice(customer));
  EXPECT_EQ(r.issuer_cui, "NECUNOSCUT");
  EXPECT_EQ(r.issuer_name, "Necunoscut");
  // Known only by its trading name; the customer's names never stand in for it, and a
  // registration name, where there is one, is still preferred.
  const std::string trading =
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name> "
      "</cbc:Name></cac:PartyName>"
      "<cac:PartyName><cbc:Name>Magazinul Bun</cbc:Name></cac:PartyName></cac:Party>"
      "</cac:AccountingSupplierParty>";
  r = received_reader_read(invoice(customer + trading));
  EXPECT_EQ(r.issuer_name, "Magazinul Bun");
  r = received_reader_read(invoice(
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>Marca</cbc:Name>"
      "</cac:PartyName><cac:PartyLegalEntity><cbc:RegistrationName>Firma SRL</cbc:RegistrationName>"
      "</cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>"));
  EXPECT_EQ(r.issuer_name, "Firma SRL");
}

TEST(ReceivedReader, VatIdsAreTakenByTheirTaxScheme) {
  const auto scheme = [](const std::string& code, const std::string& id) {
    return "<cac:PartyTaxScheme><cbc:CompanyID>" + code +
           "</cbc:CompanyID><cac:TaxScheme><cbc:ID>" + id +
           "</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>";
  };
  const auto party = [](const std::string& role, const std::string& schemes,
                        const std::string& legal) {
    return "<cac:Accounting" + role + "Party><cac:Party>" + schemes +
           "<cac:PartyLegalEntity><cbc:RegistrationName>X</cbc:RegistrationName>" +
           (legal.empty() ? "" : "<cbc:CompanyID>" + legal + "</cbc:CompanyID>") +
           "</cac:PartyLegalEntity></cac:Party></cac:Accounting" + role + "Party>";
  };
  struct Case {
    const char* what;
    std::string supplier, customer;
    const char* issuer_cui;
    std::optional<std::string> customer_tax;
  };
  const Case cases[] = {
      {"another scheme before the VAT one",
       party("Supplier", scheme("Godkänd för F-skatt", "TAX") + scheme("SE556677889901", "VAT"),
             "5566778899"),
       party("Customer", scheme("RO999", "VAT"), ""), "SE556677889901", "RO999"},
      {"only another scheme: the legal id",
       party("Supplier", scheme("Godkänd för F-skatt", "TAX"), "5566778899"),
       party("Customer", scheme("8609468", "VA"), "987654321"), "5566778899", "8609468"},
      {"a buyer's VAT scheme wins over another one", party("Supplier", scheme("RO123", "vat"), ""),
       party("Customer", scheme("J40/1", "LOC") + scheme("RO999", "VAT"), ""), "RO123", "RO999"},
      {"a scheme without an ID counts as VAT",
       party("Supplier",
             "<cac:PartyTaxScheme><cbc:CompanyID>RO5</cbc:CompanyID><cac:TaxScheme>"
             "</cac:TaxScheme></cac:PartyTaxScheme>",
             ""),
       party("Customer", "", "777"), "RO5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = received_reader_read(invoice(c.supplier + c.customer));
    EXPECT_EQ(r.issuer_cui, c.issuer_cui);
    EXPECT_EQ(r.customer_tax_cui, c.customer_tax);
  }
}

TEST(ReceivedReader, CreditNoteTakesItsOwnIssueDate) {
  const auto r = received_reader_read(
      invoice("<cbc:ID>CN-1</cbc:ID><cbc:IssueDate>2024-05-02</cbc:IssueDate><cac:BillingReference>"
              "<cac:InvoiceDocumentReference><cbc:ID>F-9</cbc:ID><cbc:IssueDate>2024-01-15"
              "</cbc:IssueDate></cac:InvoiceDocumentReference></cac:BillingReference>" +
                  kSupplier +
                  "<cac:LegalMonetaryTotal><cbc:PayableAmount>50.00</cbc:PayableAmount>"
                  "</cac:LegalMonetaryTotal>",
              "CreditNote"));
  EXPECT_EQ(r.issue_date, "2024-05-02");
  EXPECT_EQ(r.total_amount, "-50.00");
  // Its own ID, never the referenced invoice's.
  EXPECT_EQ(r.series, "CN");
  EXPECT_EQ(r.number, "CN-1");
  // No date of its own: today, never the referenced one; other date forms are kept as written.
  EXPECT_EQ(received_reader_read(
                invoice("<cac:BillingReference><cbc:IssueDate>2024-01-15</cbc:IssueDate></"
                        "cac:BillingReference>"))
                .issue_date,
            kToday);
  EXPECT_EQ(received_reader_read(invoice("<cbc:IssueDate>05.03.2024</cbc:IssueDate>")).issue_date,
            "05.03.2024");
}

TEST(ReceivedReader, AmountsAndTextForms) {
  struct Case {
    const char* payable;
    const char* total;
    bool valid;
  };
  const Case cases[] = {{"100", "100", true},      {"12.5", "12.5", true},
                        {"12.345", "12.35", true}, {"99.999", "100.00", true},
                        {" 1.5E3 ", "1500", true}, {"12,50", "0.00", false},
                        {"abc", "0.00", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payable);
    const auto r = received_reader_read(
        invoice(std::string("<cbc:PayableAmount>") + c.payable + "</cbc:PayableAmount>"));
    EXPECT_EQ(r.total_amount, c.total);
    EXPECT_EQ(r.total_amount_valid, c.valid);
  }
  // Prefixes do not matter, case does.
  EXPECT_EQ(received_reader_read(invoice("<x:PayableAmount xmlns:x=\"u\">7</x:PayableAmount>"))
                .total_amount,
            "7");
  EXPECT_EQ(received_reader_read(invoice("<PayableAmount>8</PayableAmount>")).total_amount, "8");
  EXPECT_EQ(received_reader_read(invoice("<payableamount>9</payableamount>")).total_amount, "0.00");
  // Percents as written, less their trailing zeros (5.5 is France's reduced rate, never 6);
  // a subtotal without a base is dropped, one with only a base defaults.
  const auto r = received_reader_read(invoice(
      tax_total("1", subtotal("10", "1", "S", "5.5") + subtotal("20", "1.9", "S", "9.50") +
                         "<cac:TaxSubtotal><cbc:TaxAmount>3</cbc:TaxAmount><cac:TaxCategory>"
                         "<cbc:ID>S</cbc:ID></cac:TaxCategory></cac:TaxSubtotal>"
                         "<cac:TaxSubtotal><cbc:TaxableAmount>100</cbc:TaxableAmount>"
                         "</cac:TaxSubtotal>")));
  ASSERT_EQ(r.vat_lines.size(), 3u);
  expect_line(r.vat_lines[0], "5.5", "S", "10", "1");
  expect_line(r.vat_lines[1], "9.5", "S", "20", "1.9");
  expect_line(r.vat_lines[2], "0", "S", "100", "0.00");
}

TEST(ReceivedReader, DamagedOrHostileInputKeepsWhatWasRead) {
  // Byte-order marks, one or two, read as none.
  const std::string doc = invoice("<cbc:IssueDate>2024-03-05</cbc:IssueDate>" + kSupplier);
  EXPECT_EQ(received_reader_read("\xEF\xBB\xBF" + doc).issuer_cui, "RO123");
  EXPECT_EQ(received_reader_read("\xEF\xBB\xBF\xEF\xBB\xBF" + doc).issue_date, "2024-03-05");
  // Cut in the middle: what came before the cut.
  const std::string cut = doc.substr(0, doc.find("Furnizor SRL"));
  auto r = received_reader_read(cut);
  EXPECT_EQ(r.issue_date, "2024-03-05");
  EXPECT_EQ(r.issuer_cui, "RO123");
  EXPECT_EQ(r.issuer_name, "Necunoscut");
  // Invalid UTF-8 does not stop the reading.
  EXPECT_EQ(received_reader_read(invoice("<cbc:Note>\xFF\xFE</cbc:Note>" + kSupplier)).issuer_name,
            "Furnizor SRL");
  // Empty input and a non-invoice give the defaults.
  for (const std::string& input : {std::string(), std::string("not xml at all")}) {
    r = received_reader_read(input);
    EXPECT_EQ(r.issuer_cui, "NECUNOSCUT");
    EXPECT_EQ(r.total_amount, "0.00");
    EXPECT_EQ(r.issue_date, kToday);
    EXPECT_EQ(r.currency, "RON");
    EXPECT_TRUE(r.vat_lines.empty());
    EXPECT_FALSE(r.net_amount || r.vat_amount || r.exchange_rate);
  }
  // A document type declaration is never processed: its entities are not expanded.
  r = received_reader_read(
      "<?xml version=\"1.0\"?><!DOCTYPE Invoice [<!ENTITY n \"Injected\">]><Invoice>"
      "<cac:AccountingSupplierParty><cac:PartyLegalEntity><cbc:RegistrationName>&n;</"
      "cbc:RegistrationName>"
      "</cac:PartyLegalEntity></cac:AccountingSupplierParty></Invoice>");
  EXPECT_EQ(r.issuer_name, "Necunoscut");
  r = received_reader_read(
      "<?xml version=\"1.0\"?><!DOCTYPE Invoice SYSTEM \"file:///etc/passwd\"><Invoice/>");
  EXPECT_EQ(r.issuer_name, "Necunoscut");
}

TEST(ReceivedReader, WhatCannotBeTakenAsAnInvoiceSaysWhy) {
  const std::string payable =
      "<cac:LegalMonetaryTotal><cbc:PayableAmount>10.00</cbc:PayableAmount></"
      "cac:LegalMonetaryTotal>";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {invoice(kSupplier + payable), std::nullopt},
      {invoice(kSupplier + payable, "CreditNote"), std::nullopt},
      {invoice(kSupplier), "factura nu are suma de plată (PayableAmount)"},
      {"", "fișierul XML este gol"},
      {" \n", "fișierul XML este gol"},
      {"<a><Invoice/></a>", "documentul nu este o factură (elementul rădăcină este «a»)"},
      {invoice(kSupplier + payable) + "<extra/>", "XML-ul facturii nu poate fi citit (linia 1)"},
      {std::string(kArchiveXmlCap + 1, ' '), "fișierul XML depășește 50 MiB"},
  };
  for (const auto& [xml, reason] : cases) {
    SCOPED_TRACE(xml.substr(0, 60));
    EXPECT_EQ(received_reader_read(xml).unreadable, reason);
  }
}

}  // namespace
}  // namespace tovanel::ubl
