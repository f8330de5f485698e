// Reading received invoices of 20 lines: 1,000 per iteration, reported as invoices/s.
// The authority's rules checked before a hand import: the national ones on a file of 8,000
// elements one context matches, the European ones on an invoice of 2,000 lines.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ubl/european_rules.hpp"
#include "ubl/national_rules.hpp"
#include "ubl/received_reader.hpp"

namespace {

std::string invoice_of_20_lines(int n) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Invoice "
      "xmlns=\"urn:oasis:names:specification:ubl:"
      "schema:xsd:Invoice-2\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\"><cbc:ID>F-" +
      std::to_string(n) +
      "</cbc:ID><cbc:IssueDate>2026-03-01</cbc:IssueDate><cbc:DocumentCurrencyCode>RON"
      "</cbc:DocumentCurrencyCode><cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme>"
      "<cbc:CompanyID>RO123</cbc:CompanyID></cac:PartyTaxScheme><cac:PartyLegalEntity>"
      "<cbc:RegistrationName>Furnizor SRL</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>"
      "</cac:AccountingSupplierParty><cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">420.00"
      "</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount "
      "currencyID=\"RON\">2000.00</cbc:TaxableAmount>"
      "<cbc:TaxAmount currencyID=\"RON\">420.00</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID>"
      "<cbc:Percent>21</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
      "<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount "
      "currencyID=\"RON\">2000.00</cbc:TaxExclusiveAmount>"
      "<cbc:PayableAmount currencyID=\"RON\">2420.00</cbc:PayableAmount></cac:LegalMonetaryTotal>";
  for (int i = 1; i <= 20; ++i) {
    x += "<cac:InvoiceLine><cbc:ID>" + std::to_string(i) +
         "</cbc:ID><cbc:InvoicedQuantity "
         "unitCode=\"H87\">2</cbc:InvoicedQuantity><cbc:LineExtensionAmount "
         "currencyID=\"RON\">100.00</cbc:LineExtensionAmount><cac:Item><cbc:Name>Produs " +
         std::to_string(i) +
         "</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>21</cbc:Percent>"
         "</cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount "
         "currencyID=\"RON\">50.00"
         "</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
  }
  return x + "</Invoice>";
}

void BM_ReadThousandReceivedInvoices(benchmark::State& state) {
  std::vector<std::string> docs;
  for (int i = 0; i < 1000; ++i) docs.push_back(invoice_of_20_lines(i));
  for (auto _ : state) {
    for (const auto& d : docs)
      benchmark::DoNotOptimize(tovanel::ubl::read_received_ubl(d, "2026-03-01"));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadThousandReceivedInvoices)->Unit(benchmark::kMillisecond);

std::string invoice_holding(const std::string& body) {
  return "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
         "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
         "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
         "<cbc:ID>F1</cbc:ID><cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>" +
         body + "</Invoice>";
}

void BM_NationalRulesOnEightThousandCreditNoteElements(benchmark::State& state) {
  std::string body;
  for (int i = 0; i < 8000; ++i) body += "<cac:CreditNote/>";
  const std::string xml = invoice_holding(body);
  for (auto _ : state) benchmark::DoNotOptimize(tovanel::ubl::check_national_rules(xml));
}
BENCHMARK(BM_NationalRulesOnEightThousandCreditNoteElements)->Unit(benchmark::kMillisecond);

void BM_EuropeanRulesOnTwoThousandLines(benchmark::State& state) {
  std::string body;
  for (int i = 0; i < 2000; ++i)
    body += "<cac:InvoiceLine><cbc:ID>" + std::to_string(i) +
            "</cbc:ID><cbc:InvoicedQuantity unitCode=\"H87\">1</cbc:InvoicedQuantity>"
            "<cbc:LineExtensionAmount currencyID=\"RON\">1.00</cbc:LineExtensionAmount>"
            "<cac:Item><cbc:Name>P</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID>"
            "<cbc:Percent>21</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
            "</cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount "
            "currencyID=\"RON\">1.00</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
  const std::string xml = invoice_holding(body);
  for (auto _ : state) benchmark::DoNotOptimize(tovanel::ubl::check_european_rules(xml));
}
BENCHMARK(BM_EuropeanRulesOnTwoThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace
