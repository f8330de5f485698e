// Months of a company worked out by hand: the VAT return's rows from the documents, reached
// through the commands a user runs (purchases read from their e-invoices, written here by
// hand), every preview through the authority's schema, and the ledger agreeing with the
// return row by row.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "declarations/support/declaration_schema.hpp"
#include "support/command_fixture.hpp"
#include "support/zip_fixture.hpp"
#include "util/decimal.hpp"

namespace tovanel::testing {
namespace {

using Rows = std::map<std::string, std::int64_t>;

struct Tax {
  std::string base, vat, category, percent;
};

// A supplier's e-invoice as the authority delivers it, in lei unless said otherwise.
std::string supplier_invoice(const std::string& id, const std::string& date, const std::string& cui,
                             const std::vector<Tax>& taxes, const std::string& currency = "RON") {
  std::string subtotals;
  for (const auto& t : taxes)
    subtotals += "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"" + currency + "\">" + t.base +
                 "</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"" + currency + "\">" + t.vat +
                 "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + t.category +
                 "</cbc:ID><cbc:Percent>" + t.percent +
                 "</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                 "</cac:TaxCategory></cac:TaxSubtotal>";
  const std::string& base = taxes.front().base;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
         "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
         "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
         "<cbc:ID>" +
         id + "</cbc:ID><cbc:IssueDate>" + date +
         "</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
         "<cbc:DocumentCurrencyCode>" +
         currency +
         "</cbc:DocumentCurrencyCode><cac:AccountingSupplierParty><cac:Party>"
         "<cac:PartyTaxScheme><cbc:CompanyID>" +
         cui +
         "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
         "</cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>Furnizor " +
         cui +
         "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>"
         "</cac:AccountingSupplierParty><cac:AccountingCustomerParty><cac:Party>"
         "<cac:PartyTaxScheme><cbc:CompanyID>RO14399840</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT"
         "</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:AccountingCustomerParty>"
         "<cac:TaxTotal><cbc:TaxAmount currencyID=\"" +
         currency + "\">" + taxes.front().vat + "</cbc:TaxAmount>" + subtotals +
         "</cac:TaxTotal><cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount currencyID=\"" + currency +
         "\">" + base + "</cbc:TaxExclusiveAmount><cbc:PayableAmount currencyID=\"" + currency +
         "\">" + base + "</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>";
}

class VatBooks : public CommandFixture {
 protected:
  VatBooks() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('k1', 'c1', 'customer', 'RO12345678', 'Client SRL', 'RO')");
  }

  std::string receive(const std::string& xml, const std::string& kind = "goods") {
    const auto result = import_received_archive(
        state().pool(), out.path() / "archive", "c1", "14399840",
        {"m" + std::to_string(++number), std::nullopt, "2026-03-31"}, message_zip(xml),
        [](const std::string&, const std::string&) { return std::optional<double>(5.0); });
    EXPECT_EQ(result.outcome, ReceivedImportOutcome::Imported);
    const std::string id = result.received_invoice_id.value_or("");
    if (kind != "goods")
      call("set_received_intra_eu_kind",
           {{"companyId", "c1"}, {"receivedInvoiceId", id}, {"kind", kind}});
    return id;
  }

  void sale(const std::string& id, const std::string& date, const std::string& base,
            const std::string& vat, const std::string& rate = "21",
            const std::string& status = "VALIDATED", const std::string& kind = "standard") {
    const std::string total =
        (*util::Decimal::parse(base) + *util::Decimal::parse(vat)).to_string();
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status, "
        "invoice_kind) VALUES ('" +
        id + "', 'c1', 'k1', 'F', " + std::to_string(++number) + ", 'F-" + id + "', '" + date +
        "', '" + date + "', 'RON', '" + base + "', '" + vat + "', '" + total + "', '" + status +
        "', '" + kind +
        "');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('" +
        id + "-1', '" + id + "', 1, 'x', '1', 'buc', '" + base + "', '" + rate + "', 'S', '" +
        base + "', '" + vat + "', '" + total + "')");
  }

  util::Json period(const std::string& from, const std::string& to) {
    return {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
  }

  // The preview's rows, the schema having passed it.
  Rows rows(const std::string& from, const std::string& to) {
    util::Json args = period(from, to);
    args["submission"] = {
        {"numeDeclar", "Pop"}, {"prenumeDeclar", "Ana"}, {"functieDeclar", "Administrator"},
        {"caen", "6201"},      {"banca", "BT"},          {"cont", "RO49AAAA1B31007593840000"},
        {"tipDecont", "L"}};
    const std::string xml = call("preview_d300_xml", args).get<std::string>();
    EXPECT_EQ(test::declaration_schema_errors("d300_v12_11022026.xsd", xml), "") << xml;
    Rows out;
    for (std::size_t at = xml.find(" R"); at != std::string::npos; at = xml.find(" R", at + 1)) {
      const auto eq = xml.find("=\"", at);
      const auto end = xml.find('"', eq + 2);
      out[xml.substr(at + 1, eq - at - 1)] = std::stoll(xml.substr(eq + 2, end - eq - 2));
    }
    return out;
  }

  // The ledger of the month, generated, and its reconciliation with the return.
  util::Json reconcile(const std::string& from, const std::string& to) {
    call("generate_gl_entries", period(from, to));
    return call("reconcile_gl", period(from, to));
  }

  TempDir out;
  int number = 0;
};

// Each purchase alone in March 2026 and the rows it must give, worked out by hand: the
// self-assessed VAT at 21 % on both sides of the return.
TEST_F(VatBooks, SelfAssessedPurchasesFillBothSides) {
  struct Case {
    const char* name;
    std::string xml;
    std::string kind;
    Rows expected;
  };
  // Services from another member state are also rows 7.1 and 20.1, as the D390 declares them.
  const Rows services = {{"R7_1", 2000},   {"R7_2", 420},   {"R20_1", 2000},   {"R20_2", 420},
                         {"R7_1_1", 2000}, {"R7_1_2", 420}, {"R20_1_1", 2000}, {"R20_1_2", 420},
                         {"R17_1", 2000},  {"R17_2", 420},  {"R27_1", 2000},   {"R27_2", 420},
                         {"R28_2", 420},   {"R32_2", 420}};
  const std::vector<Case> cases = {
      {"EU service",
       supplier_invoice("EU-1", "2026-03-10", "DE123456789", {{"2000.00", "0.00", "K", "0"}}),
       "services", services},
      {"EU goods",
       supplier_invoice("EU-2", "2026-03-11", "FR12345678901", {{"2000.00", "0.00", "K", "0"}}),
       "goods",
       {{"R5_1", 2000},
        {"R5_2", 420},
        {"R18_1", 2000},
        {"R18_2", 420},
        {"R17_1", 2000},
        {"R17_2", 420},
        {"R27_1", 2000},
        {"R27_2", 420},
        {"R28_2", 420},
        {"R32_2", 420}}},
      {"domestic AE",
       supplier_invoice("FB-55", "2026-03-12", "RO1000002", {{"3000.00", "0.00", "AE", "0"}}),
       "goods",
       {{"R12_1", 3000},
        {"R12_2", 630},
        {"R12_1_1", 3000},
        {"R12_1_2", 630},
        {"R25_1", 3000},
        {"R25_2", 630},
        {"R25_1_1", 3000},
        {"R25_1_2", 630},
        {"R17_1", 3000},
        {"R17_2", 630},
        {"R27_1", 3000},
        {"R27_2", 630},
        {"R28_2", 630},
        {"R32_2", 630}}},
      {"EU service coded AE",
       supplier_invoice("IE-9", "2026-03-13", "IE6388047V", {{"2000.00", "0.00", "AE", "0"}}),
       "services", services},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM gl_journal; DELETE FROM received_invoices");
    receive(c.xml, c.kind);
    EXPECT_EQ(rows("2026-03-01", "2026-03-31"), c.expected) << c.name;
    const util::Json rec = reconcile("2026-03-01", "2026-03-31");
    EXPECT_TRUE(rec["discrepancies"].empty()) << c.name << rec.dump();
    EXPECT_EQ(rec["rows"][1]["d300"], c.expected.at("R17_2") == 630 ? "630.00" : "420.00")
        << c.name;
    // A service bought goes to the services account, goods to 607.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM gl_entry WHERE account_code = '628'"),
              c.kind == "services" ? 1 : 0)
        << c.name;
  }
}

// An advance of 5,000 + 1,050 and the final invoice of 12,000 + 2,520 that settles it on its
// draft: the month declares 12,000 / 2,520 once, the advance's VAT on the advance.
TEST_F(VatBooks, AFinalInvoiceDeclaresItsNet) {
  sale("a1", "2026-03-03", "5000.00", "1050.00", "21", "VALIDATED", "advance");
  sale("f1", "2026-03-20", "12000.00", "2520.00", "21", "DRAFT");
  call("create_advance_settlement", {{"input",
                                      {{"companyId", "c1"},
                                       {"finalInvoiceId", "f1"},
                                       {"advanceInvoiceId", "a1"},
                                       {"advanceBase", "5000.00"},
                                       {"advanceVat", "1050.00"},
                                       {"advanceVatRate", "21"}}}});
  db.exec("UPDATE invoices SET status = 'VALIDATED' WHERE id = 'f1'");
  const Rows r = rows("2026-03-01", "2026-03-31");
  EXPECT_EQ(r.at("R9_1"), 12000);
  EXPECT_EQ(r.at("R9_2"), 2520);
  const util::Json rec = reconcile("2026-03-01", "2026-03-31");
  EXPECT_TRUE(rec["discrepancies"].empty()) << rec.dump();
  EXPECT_EQ(rec["vatCollectedD300"], "2520.00");
}

// A Z report of 1,000 + 210 and 500 + 55 sold on receipts.
TEST_F(VatBooks, ZReportSalesAreTaxableSupplies) {
  db.exec(
      "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, nr_bonuri, "
      "total, numerar, card, status) VALUES ('z1', 'c1', 'AB123', 7, '2026-03-14', 12, '1765.00', "
      "'1765.00', '0.00', 'POSTED');"
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) VALUES "
      "('z1a', 'z1', 'S', '21', '1000.00', '210.00'), ('z1b', 'z1', 'S', '11', '500.00', "
      "'55.00')");
  const Rows r = rows("2026-03-01", "2026-03-31");
  EXPECT_EQ(r.at("R9_1"), 1000);
  EXPECT_EQ(r.at("R9_2"), 210);
  EXPECT_EQ(r.at("R10_1"), 500);
  EXPECT_EQ(r.at("R10_2"), 55);
  const util::Json rec = reconcile("2026-03-01", "2026-03-31");
  EXPECT_TRUE(rec["discrepancies"].empty()) << rec.dump();
  EXPECT_EQ(rec["rows"][0]["gl"], "265.00");
}

// Cash VAT: 1,000 + 210 issued and half paid in March, storned whole in April. March
// declares the paid half, April takes back only that; the rest never left 4428.
TEST_F(VatBooks, CashVatStornoTakesBackWhatWasDue) {
  db.exec("UPDATE companies SET cash_vat = 1, cash_vat_start = '2026-01-01' WHERE id = 'c1'");
  sale("i1", "2026-03-05", "1000.00", "210.00", "21", "STORNED");
  db.exec(
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method) VALUES "
      "('p1', 'i1', 'c1', '605.00', '2026-03-20', 'transfer')");
  sale("s1", "2026-04-08", "-1000.00", "-210.00");
  db.exec("UPDATE invoices SET storno_of_invoice_id = 'i1' WHERE id = 's1'");

  const Rows march = rows("2026-03-01", "2026-03-31");
  EXPECT_EQ(march.at("R9_1"), 500);
  EXPECT_EQ(march.at("R9_2"), 105);
  const util::Json rec_march = reconcile("2026-03-01", "2026-03-31");
  EXPECT_TRUE(rec_march["discrepancies"].empty()) << rec_march.dump();
  EXPECT_EQ(rec_march["vatCollectedGl"], "105.00");

  const Rows april = rows("2026-04-01", "2026-04-30");
  EXPECT_EQ(april.at("R9_1"), -500);
  EXPECT_EQ(april.at("R9_2"), -105);
  const util::Json rec_april = reconcile("2026-04-01", "2026-04-30");
  EXPECT_TRUE(rec_april["discrepancies"].empty()) << rec_april.dump();
  EXPECT_EQ(rec_april["vatCollectedGl"], "-105.00");
}

// An invoice in euro at 4.9775 whose VAT groups of 0.14 and 86.88 convert to 0.70 and
// 432.45 one by one, while the document states 87.02 × 4.9775 = 433.14 lei: the books and
// the return carry the document's figure.
TEST_F(VatBooks, AForeignInvoiceHasOneLeiVat) {
  db.exec(
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
      "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
      "total_amount, status) VALUES ('e1', 'c1', 'k1', 'F', 9, 'F-e1', '2026-03-09', "
      "'2026-03-09', 'EUR', 4.9775, '414.38', '87.02', '501.40', 'VALIDATED');"
      "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
      "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
      "revenue_kind) VALUES ('e1-1', 'e1', 1, 'x', '1', 'buc', '0.67', '21', 'S', '0.67', "
      "'0.14', '0.81', 'service'), ('e1-2', 'e1', 2, 'y', '1', 'buc', '413.71', '21', 'S', "
      "'413.71', '86.88', '500.59', 'product')");
  const util::Json figures = call("compute_d300", period("2026-03-01", "2026-03-31"));
  EXPECT_EQ(figures["totalVat"], "433.14");
  const util::Json rec = reconcile("2026-03-01", "2026-03-31");
  EXPECT_EQ(rec["rows"][0]["gl"], "433.14");
  EXPECT_TRUE(rec["discrepancies"].empty()) << rec.dump();
  // The figures carry the form's rows by number.
  std::map<std::string, std::int64_t> rows;
  for (const auto& r : figures["rows"]) rows[r["name"].get<std::string>()] = r["value"];
  EXPECT_EQ(rows["R9_1"], 2063);
  EXPECT_EQ(rows["R9_2"], 433);
}

// A euro purchase without a rate: the month waits for it by name; the user gives the rate
// and the month computes. An import on a later day takes the bank's rate kept for its date.
TEST_F(VatBooks, AForeignPurchaseTakesTheRateOfItsDate) {
  const auto import = [&](const std::string& xml, std::optional<double> bank) {
    return import_received_archive(state().pool(), out.path() / "archive", "c1", "14399840",
                                   {"m" + std::to_string(++number), std::nullopt, "2026-03-31"},
                                   message_zip(xml),
                                   [bank](const std::string&, const std::string&) { return bank; })
        .received_invoice_id.value_or("");
  };
  const std::string id = import(
      supplier_invoice("EU-5", "2026-03-06", "DE123456789", {{"800.00", "0.00", "K", "0"}}, "EUR"),
      std::nullopt);
  EXPECT_NE(refusal("compute_d300", period("2026-03-01", "2026-03-31")).find("completați cursul"),
            std::string::npos);
  const util::Json key = {{"companyId", "c1"}, {"receivedInvoiceId", id}};
  for (const char* bad : {"5,0851", "0", "-1", "x"}) {
    util::Json args = key;
    args["exchangeRate"] = bad;
    EXPECT_NE(refusal("set_received_exchange_rate", args).find("nu este valid"), std::string::npos)
        << bad;
  }
  util::Json args = key;
  args["exchangeRate"] = " 5.0851 ";
  EXPECT_EQ(call("set_received_exchange_rate", args)["exchangeRate"], 5.0851);
  // 800 × 5.0851 = 4,068.08, self-assessed at 21 %: 854.30.
  Rows r = rows("2026-03-01", "2026-03-31");
  EXPECT_EQ(r.at("R5_1"), 4068);
  EXPECT_EQ(r.at("R5_2"), 854);

  // Friday's rate serves Monday's invoice without asking the bank; a lei invoice has none.
  db.exec("INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('EUR', '2026-03-06', '5.09')");
  const std::string monday = import(
      supplier_invoice("EU-6", "2026-03-09", "DE123456789", {{"100.00", "0.00", "K", "0"}}, "EUR"),
      std::nullopt);
  EXPECT_EQ(db.scalar("SELECT CAST(exchange_rate * 100 AS INTEGER) FROM received_invoices WHERE "
                      "id = '" +
                      monday + "'"),
            509);
  const std::string lei = receive(
      supplier_invoice("FA-9", "2026-03-10", "RO1000001", {{"100.00", "21.00", "S", "21"}}));
  util::Json lei_args = {{"companyId", "c1"}, {"receivedInvoiceId", lei}, {"exchangeRate", "5"}};
  EXPECT_EQ(refusal("set_received_exchange_rate", lei_args),
            "Validation: Date invalide: Factura primită este în lei — nu are curs de schimb.");
}

// A month whose ledger and return part: an invoice posted, then changed by hand, and a
// purchase that never reached the ledger. The reconciliation says so and names them.
TEST_F(VatBooks, ReconciliationNamesTheDocumentsBehindADifference) {
  sale("i1", "2026-03-05", "1000.00", "210.00");
  call("generate_gl_entries", period("2026-03-01", "2026-03-31"));
  db.exec("UPDATE invoice_line_items SET subtotal_amount = '2000.00', vat_amount = '420.00'");
  receive(supplier_invoice("FB-77", "2026-03-12", "RO1000002", {{"3000.00", "0.00", "AE", "0"}}));
  const util::Json rec = call("reconcile_gl", period("2026-03-01", "2026-03-31"));
  ASSERT_EQ(rec["discrepancies"].size(), 3u) << rec.dump();
  EXPECT_EQ(rec["discrepancies"][0],
            "TVA colectată pe livrări (R9–R11, R16): GL 210,00 ≠ D300 420,00 — F-i1: D300 420,00 ≠ "
            "notă contabilă 210,00");
  EXPECT_NE(rec["discrepancies"][1].get<std::string>().find(
                "factura primită FB-77: D300 630,00, fără notă contabilă"),
            std::string::npos);
  EXPECT_EQ(rec["rows"][2]["d300Row"], "R18–R25, R30");

  // A return that cannot be computed is no clean month.
  db.exec("UPDATE invoice_line_items SET vat_amount = 'x'");
  const util::Json broken = call("reconcile_gl", period("2026-03-01", "2026-03-31"));
  EXPECT_NE(
      broken["discrepancies"].back().get<std::string>().find("Decontul D300 nu poate fi calculat"),
      std::string::npos);
}

}  // namespace
}  // namespace tovanel::testing
