// The notes of two published e-invoices filed from the authority's archive, against a hand
// computation: one with a prepaid amount, one in a foreign currency.

#include <string>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "db/declarations/d300_data.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/payments/received.hpp"
#include "error/app_error.hpp"
#include "support/ledger_db.hpp"
#include "support/zip_fixture.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

class ReceivedSamples : public ::testing::Test {
 protected:
  std::string receive(const std::string& message, const char* sample) {
    const auto r = import_received_archive(
        *db.pool, db.dir.path() / "archive", "c1", "14399840", {message, std::nullopt, "2026"},
        testing::message_zip(testing::addressed_to(testing::read_sample(sample), "14399840")));
    EXPECT_EQ(r.outcome, ReceivedImportOutcome::Imported) << r.error;
    return r.received_invoice_id.value_or("");
  }
  // The note of a source as "account debit credit" lines, in its order.
  std::string note(const std::string& source) {
    return db.text(
        "SELECT group_concat(line, '; ') FROM (SELECT e.account_code || ' ' || e.debit || ' ' || "
        "e.credit AS line FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE "
        "j.source_id = '" +
        source + "' ORDER BY e.record_id)");
  }
  void expect_accounts_on_every_register_line(const char* from, const char* to) {
    const auto reg = db::journal_register(*db.pool, "c1", from, to);
    EXPECT_TRUE(reg.balanced);
    EXPECT_FALSE(reg.rows.empty());
    for (const auto& row : reg.rows)
      EXPECT_FALSE(row.debit_account.empty() && row.credit_account.empty())
          << row.nr_crt << ": " << row.debit << " / " << row.credit;
  }

  testing::LedgerDb db;
};

// 1,000.00 of 1,659.59 was paid before the invoice: the supplier is credited with the whole
// total with VAT and the rounding of 0.30 to pay, the register owes the payable 659.89, and
// the detail says that no payment in the books covers the prepaid part. The VAT groups'
// bases add up to 1,387.30 against the invoice's 1,386.50: the 0.80 less is cost, so that
// 607 carries the invoice's net; the rounding is an expense of its own.
TEST_F(ReceivedSamples, APrepaidInvoiceCreditsItsWholeTotalAndOwesThePayable) {
  const std::string id = receive("m0", "ubl_b2g_example0.xml");
  db::generate_gl_journal(*db.pool, "c1", "2021-11-01", "2021-11-30");
  EXPECT_EQ(note(id),
            "607 1224.80 0.00; 4426 244.96 0.00; 607 187.50 0.00; 4426 28.13 0.00; "
            "607 -25.00 0.00; 4426 0.00 0.00; 607 -0.80 0.00; 658 0.30 0.00; 401 0.00 1659.89");
  expect_accounts_on_every_register_line("2021-11-01", "2021-11-30");
  const auto row = db::fetch_received_invoice(*db.pool, id, "c1");
  EXPECT_EQ(row.total_amount, "659.89");
  EXPECT_EQ(row.tax_inclusive_amount, "1659.59");
  EXPECT_EQ(row.prepaid_amount, "1000");
  EXPECT_TRUE(row.prepaid_uncovered);
}

// A DKK invoice whose VAT of 675.00 DKK is stated as 628.62 lei: the rate is 0.9313 and
// each VAT group converts at it; the note carries the lei, the foreign amounts beside them.
TEST_F(ReceivedSamples, AForeignCurrencyInvoiceIsPostedInLeiAtItsRate) {
  const std::string id = receive("m5", "ubl_b2g_example5.xml");
  db::generate_gl_journal(*db.pool, "c1", "2013-04-01", "2013-04-30");
  // 1500.00 x 0.9313 = 1396.95, 375.00 x 0.9313 = 349.24, 2500.00 x 0.9313 = 2328.25,
  // 300.00 x 0.9313 = 279.39; the supplier is owed their sum, 4353.83.
  EXPECT_EQ(note(id),
            "607 1396.95 0.00; 4426 349.24 0.00; 607 2328.25 0.00; 4426 279.39 0.00; "
            "401 0.00 4353.83");
  EXPECT_EQ(db.text("SELECT e.amount_fx_foreign || ' ' || e.currency_code FROM gl_entry e JOIN "
                    "gl_journal j ON j.id = e.journal_pk WHERE j.source_id = '" +
                    id + "' AND e.account_code = '401'"),
            "4675.00 DKK");
  expect_accounts_on_every_register_line("2013-04-01", "2013-04-30");
  const auto row = db::fetch_received_invoice(*db.pool, id, "c1");
  EXPECT_EQ(row.vat_amount, "675.00");
  EXPECT_EQ(row.vat_amount_ron, "628.62");
  EXPECT_EQ(row.net_amount_ron, "3725.20");
}

// Documents with several tax schemes per party and with a rounding of the amount to pay:
// the supplier's code and the company filed to are the parties' VAT ids, and the supplier
// is credited with what is paid and prepaid, in the document's currency.
TEST_F(ReceivedSamples, VatIdsFileTheDocumentAndTheSupplierIsOwedPayablePlusPrepaid) {
  // A supplier (and a buyer) naming another tax registration before its VAT id.
  const auto other_scheme_first = [](std::string xml) {
    for (const char* party : {"<cac:AccountingSupplierParty>", "<cac:AccountingCustomerParty>"}) {
      const auto at = xml.find("<cac:PartyTaxScheme>", xml.find(party));
      xml.insert(at,
                 "<cac:PartyTaxScheme><cbc:CompanyID>Godkänd för F-skatt</cbc:CompanyID>"
                 "<cac:TaxScheme><cbc:ID>TAX</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>");
    }
    return xml;
  };
  struct Case {
    const char* file;
    bool other_first;
    const char* company;  // the buyer's VAT id
    const char* supplier;
    const char* from;
    const char* to;
    const char* owed;  // payable + prepaid, in the document's currency
  };
  const Case cases[] = {
      {"ubl_b2g_example0.xml", false, "8609468", "RO1111111111118", "2021-11-01", "2021-11-30",
       "1659.89"},
      {"ubl_b2g_example1.xml", true, "8609468", "RO1111111111118", "2015-01-01", "2015-01-31",
       "250.33"},
      // The buyer's code under a scheme named VA: it still names the buyer.
      {"ubl_b2g_example2.xml", false, "RO8609468", "RO1111111111118", "2013-06-01", "2013-06-30",
       "1801.78"},
      // The seller's second, local scheme repeats its code; prepaid half.
      {"ubl-tc434-example5.xml", false, "DK16356607", "NL16356706", "2013-04-01", "2013-04-30",
       "4675.00"},
      // The total with VAT less prepaid plus rounding (729.30) is not the payable 729 stated.
      {"oasis-UBL-Invoice-2.1-Example.xml", false, "BE54321", "DK12345", "2009-12-01", "2009-12-31",
       "1729.00"},
  };
  db.exec(
      "INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('DKK', '2013-04-10', "
      "'0.7500'), ('EUR', '2009-12-15', '4.2000')");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    db.exec(std::string("UPDATE companies SET cui = '") + c.company + "' WHERE id = 'c1'");
    std::string xml = testing::read_sample(c.file);
    if (c.other_first) xml = other_scheme_first(xml);
    // Filed to the other company, whose code is not the buyer's VAT id, it is refused.
    const auto elsewhere = import_received_archive(
        *db.pool, db.dir.path() / "archive", "c2", "18547290",
        {"x" + std::to_string(n), std::nullopt, "2026"}, testing::message_zip(xml));
    EXPECT_NE(elsewhere.outcome, ReceivedImportOutcome::Imported);
    const auto r = import_received_archive(*db.pool, db.dir.path() / "archive", "c1", c.company,
                                           {"m" + std::to_string(++n), std::nullopt, "2026"},
                                           testing::message_zip(xml));
    ASSERT_EQ(r.outcome, ReceivedImportOutcome::Imported) << r.error;
    const std::string id = r.received_invoice_id.value_or("");
    EXPECT_EQ(db.text("SELECT issuer_cui FROM received_invoices WHERE id = '" + id + "'"),
              c.supplier);
    db::generate_gl_journal(*db.pool, "c1", c.from, c.to);
    EXPECT_EQ(db.text("SELECT COALESCE(e.amount_fx_foreign, printf('%.2f', e.credit)) FROM "
                      "gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE j.source_id = '" +
                      id + "' AND e.account_code = '401'"),
              c.owed)
        << note(id);
    const auto reg = db::journal_register(*db.pool, "c1", c.from, c.to);
    EXPECT_TRUE(reg.balanced);
  }
}

// A French hotel's invoice: 100.00 EUR at 5.5 % French VAT, 5.50 EUR, at the stated 5.0000.
// That VAT is France's to refund, never deductible here: the note books 500.00 and 27.50 lei
// on 607 and owes 527.50 on 401, no line touches 4426, and the return deducts nothing; the
// rate keeps its decimals and the detail lists the VAT as France's.
TEST_F(ReceivedSamples, AnotherStatesVatIsCostAndInNoReturn) {
  const std::string xml =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
      "<cbc:ID>HP-2026-17</cbc:ID><cbc:IssueDate>2026-03-10</cbc:IssueDate>"
      "<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
      "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>"
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme>"
      "<cbc:CompanyID>FR40303265045</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
      "</cac:TaxScheme></cac:PartyTaxScheme><cac:PartyLegalEntity>"
      "<cbc:RegistrationName>Hotel du Port SARL</cbc:RegistrationName></cac:PartyLegalEntity>"
      "</cac:Party></cac:AccountingSupplierParty>"
      "<cac:AccountingCustomerParty><cac:Party><cac:PartyTaxScheme>"
      "<cbc:CompanyID>RO14399840</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
      "</cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:AccountingCustomerParty>"
      "<cac:TaxExchangeRate><cbc:SourceCurrencyCode>EUR</cbc:SourceCurrencyCode>"
      "<cbc:TargetCurrencyCode>RON</cbc:TargetCurrencyCode>"
      "<cbc:CalculationRate>5.0000</cbc:CalculationRate></cac:TaxExchangeRate>"
      "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">5.50</cbc:TaxAmount><cac:TaxSubtotal>"
      "<cbc:TaxableAmount currencyID=\"EUR\">100.00</cbc:TaxableAmount>"
      "<cbc:TaxAmount currencyID=\"EUR\">5.50</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID>"
      "<cbc:Percent>5.5</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
      "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"
      "<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID=\"EUR\">100.00"
      "</cbc:LineExtensionAmount><cbc:TaxExclusiveAmount currencyID=\"EUR\">100.00"
      "</cbc:TaxExclusiveAmount><cbc:TaxInclusiveAmount currencyID=\"EUR\">105.50"
      "</cbc:TaxInclusiveAmount><cbc:PayableAmount currencyID=\"EUR\">105.50</cbc:PayableAmount>"
      "</cac:LegalMonetaryTotal></Invoice>";
  const auto r = import_received_archive(*db.pool, db.dir.path() / "archive", "c1", "14399840",
                                         {"fr1", std::nullopt, "2026"}, testing::message_zip(xml));
  ASSERT_EQ(r.outcome, ReceivedImportOutcome::Imported) << r.error;
  const std::string id = r.received_invoice_id.value_or("");
  db::generate_gl_journal(*db.pool, "c1", "2026-03-01", "2026-03-31");
  // 100.00 x 5 = 500.00 and 5.50 x 5 = 27.50: both cost; the supplier is owed 527.50.
  EXPECT_EQ(note(id), "607 500.00 0.00; 607 27.50 0.00; 401 0.00 527.50");
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
                    "WHERE j.source_id = '" +
                    id + "' AND e.tax_amount IS NOT NULL"),
            "0");
  const auto d300 = db::compute_d300_return(*db.pool, "c1", "2026-03-01", "2026-03-31");
  EXPECT_TRUE(d300.purchase_groups.empty());
  EXPECT_EQ(util::Decimal::parse(d300.total_deductible_vat), util::Decimal());
  const auto row = db::fetch_received_invoice(*db.pool, id, "c1");
  ASSERT_EQ(row.foreign_vat.size(), 1u);
  EXPECT_EQ(row.foreign_vat[0].state, "FR");
  EXPECT_EQ(row.foreign_vat[0].vat_rate, "5.5");
  EXPECT_EQ(row.foreign_vat[0].vat_amount, "5.50");
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM received_invoice_vat_lines WHERE received_invoice_id "
                    "= '" +
                    id + "'"),
            "0");

  // A hotel night is a travel expense: booked where the accountant puts it, the note follows,
  // and the supplier's next invoice is offered the same account (607 stays its default).
  EXPECT_EQ(row.default_account, "607");
  EXPECT_EQ(row.suggested_account, "607");
  EXPECT_THROW(db::set_received_line_account(*db.pool, id, "c1", row.foreign_vat[0].id, "625"),
               AppError);  // not yet in the chart
  db.exec(
      "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name) VALUES "
      "('a625', 'c1', '625', 'Cheltuieli cu deplasări')");
  EXPECT_THROW(db::set_received_line_account(*db.pool, id, "c2", row.foreign_vat[0].id, "625"),
               AppError);  // another company's invoice
  db::set_received_line_account(*db.pool, id, "c1", row.foreign_vat[0].id, "625");
  db::generate_gl_journal(*db.pool, "c1", "2026-03-01", "2026-03-31");
  EXPECT_EQ(note(id), "625 500.00 0.00; 625 27.50 0.00; 401 0.00 527.50");
  std::string next = xml;
  next.replace(next.find("HP-2026-17"), 10, "HP-2026-18");
  const auto second =
      import_received_archive(*db.pool, db.dir.path() / "archive", "c1", "14399840",
                              {"fr2", std::nullopt, "2026"}, testing::message_zip(next));
  ASSERT_EQ(second.outcome, ReceivedImportOutcome::Imported) << second.error;
  EXPECT_EQ(
      db::fetch_received_invoice(*db.pool, *second.received_invoice_id, "c1").suggested_account,
      "625");
  // Read again from its XML, the line keeps its account.
  db::ReceivedTotals totals;
  totals.net_amount = "100.00", totals.vat_amount = "5.50";
  db::ReceivedVatLine again;
  again.vat_rate = "5.5", again.vat_category = "S", again.base_amount = "100.00";
  again.vat_amount = "5.50";
  const auto rate = db::fetch_received_invoice(*db.pool, id, "c1").exchange_rate;
  db::replace_received_vat(*db.pool, id, totals, {again}, rate, rate);
  EXPECT_EQ(db::fetch_received_invoice(*db.pool, id, "c1").foreign_vat.at(0).account_code, "625");
}

}  // namespace
}  // namespace tovanel
