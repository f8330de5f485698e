// The notes of two published e-invoices filed from the authority's archive, against a hand
// computation: one with a prepaid amount, one in a foreign currency.

#include <string>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/payments/received.hpp"
#include "ledger/support/ledger_db.hpp"
#include "received/support/zip_fixture.hpp"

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
// total with VAT, the register owes the payable 659.89, and the detail says that no payment
// in the books covers the prepaid part. The VAT groups' bases add up to 1,387.30 against the
// invoice's 1,386.50: the 0.80 less is cost, so that 607 carries the invoice's net.
TEST_F(ReceivedSamples, APrepaidInvoiceCreditsItsWholeTotalAndOwesThePayable) {
  const std::string id = receive("m0", "ubl_b2g_example0.xml");
  db::gl::generate_gl_journal(*db.pool, "c1", "2021-11-01", "2021-11-30");
  EXPECT_EQ(note(id),
            "607 1224.80 0.00; 4426 244.96 0.00; 607 187.50 0.00; 4426 28.13 0.00; "
            "607 -25.00 0.00; 4426 0.00 0.00; 607 -0.80 0.00; 401 0.00 1659.59");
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

}  // namespace
}  // namespace tovanel
