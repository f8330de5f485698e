// The notes of two published e-invoices filed from the authority's archive, against a hand
// computation: one with a prepaid amount, one in a foreign currency.

#include <string>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/payments/received.hpp"
#include "support/ledger_db.hpp"
#include "support/zip_fixture.hpp"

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
    const auto reg = db::gl::journal_register(*db.pool, "c1", from, to);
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
  db::gl::generate_gl_journal(*db.pool, "c1", "2021-11-01", "2021-11-30");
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
  db::gl::generate_gl_journal(*db.pool, "c1", "2013-04-01", "2013-04-30");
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
    db::gl::generate_gl_journal(*db.pool, "c1", c.from, c.to);
    EXPECT_EQ(db.text("SELECT COALESCE(e.amount_fx_foreign, printf('%.2f', e.credit)) FROM "
                      "gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE j.source_id = '" +
                      id + "' AND e.account_code = '401'"),
              c.owed)
        << note(id);
    const auto reg = db::gl::journal_register(*db.pool, "c1", c.from, c.to);
    EXPECT_TRUE(reg.balanced);
  }
}

}  // namespace
}  // namespace tovanel
