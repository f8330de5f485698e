// A company's September 2025 written by hand: sales in lei and in euro, a domestic reverse
// charge and an intra-community supply, a storno; purchases in lei, with domestic reverse
// charge, intra-community in euro and a supplier's credit note, read from their e-invoices;
// payments in two parts at other rates. Every balance below is worked out from the
// documents, not from the program, and the ledger must agree to the bani.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/payments/received_import.hpp"
#include "db/declarations/reconcile.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "db/payments/aging.hpp"
#include "db/payments/received.hpp"
#include "support/ledger_db.hpp"
#include "support/zip_fixture.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Decimal;

constexpr const char* kMonthScenarioFrom = "2025-09-01";
constexpr const char* kMonthScenarioTo = "2025-09-30";

struct Subtotal {
  std::string base, vat, category, percent;
};

// A supplier's e-invoice (or credit note) as the authority delivers it; `vat_lei` adds the
// VAT total in lei that a foreign-currency document carries.
std::string purchase_xml(bool credit_note, const std::string& id, const std::string& date,
                         const std::string& currency, const std::string& cui,
                         const std::vector<Subtotal>& subtotals, const std::string& vat_lei = "") {
  const std::string root = credit_note ? "CreditNote" : "Invoice";
  Decimal base, vat;
  std::string subs;
  for (const auto& s : subtotals) {
    base += *Decimal::parse(s.base);
    vat += *Decimal::parse(s.vat);
    subs += "<cac:TaxSubtotal><cbc:TaxableAmount>" + s.base +
            "</cbc:TaxableAmount><cbc:TaxAmount>" + s.vat +
            "</cbc:TaxAmount><cac:TaxCategory><cbc:ID>" + s.category + "</cbc:ID><cbc:Percent>" +
            s.percent + "</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>";
  }
  const auto two = [](const Decimal& d) {
    return d.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root +
                    " xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:" + root +
                    "-2\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\"><cbc:ID>" + id +
                    "</cbc:ID><cbc:IssueDate>" + date + "</cbc:IssueDate><cbc:" + root +
                    "TypeCode>" + (credit_note ? "381" : "380") + "</cbc:" + root +
                    "TypeCode><cbc:DocumentCurrencyCode>" + currency +
                    "</cbc:DocumentCurrencyCode>";
  xml += "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>" + cui +
         "</cbc:CompanyID></cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:RegistrationName>"
         "Furnizor " +
         cui +
         "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party>"
         "</cac:AccountingSupplierParty>";
  xml += "<cac:TaxTotal><cbc:TaxAmount>" + two(vat) + "</cbc:TaxAmount>" + subs + "</cac:TaxTotal>";
  if (!vat_lei.empty())
    xml += "<cac:TaxTotal><cbc:TaxAmount>" + vat_lei + "</cbc:TaxAmount></cac:TaxTotal>";
  xml += "<cac:LegalMonetaryTotal><cbc:TaxExclusiveAmount>" + two(base) +
         "</cbc:TaxExclusiveAmount><cbc:PayableAmount>" + two(base + vat) +
         "</cbc:PayableAmount></cac:LegalMonetaryTotal></" + root + ">";
  return xml;
}

class SeptemberMonth : public ::testing::Test {
 protected:
  testing::LedgerDb db;

  void SetUp() override {
    // Sales. F1 in lei; F2 in euro at 5.0923 with goods and services, whose VAT groups
    // convert to 514.88 + 108.11 + 1029.76 + 216.27 = 1869.02 lei (the total would give
    // 1869.03); F3 domestic reverse charge; F4 intra-community supply in euro at 5.09;
    // F5 a storno of part of F1.
    db.invoice("i1", "F1", "2025-09-02", "VALIDATED");
    db.line("i1", "S", "21", "10000.00", "2100.00");
    db.invoice("i2", "F2", "2025-09-05", "VALIDATED", "EUR", "5.0923");
    db.exec("UPDATE invoices SET total_amount = '367.03' WHERE id = 'i2'");
    db.line("i2", "S", "21", "101.11", "21.23", "product");
    db.line("i2", "S", "21", "202.22", "42.47", "service");
    db.invoice("i3", "F3", "2025-09-08", "VALIDATED");
    db.line("i3", "AE", "0", "5000.00", "0.00");
    db.invoice("i4", "F4", "2025-09-10", "VALIDATED", "EUR", "5.09");
    db.exec("UPDATE invoices SET total_amount = '2000.00' WHERE id = 'i4'");
    db.line("i4", "K", "0", "2000.00", "0.00");
    db.invoice("i5", "F5", "2025-09-12", "VALIDATED");
    db.exec("UPDATE invoices SET storno_of_invoice_id = 'i1' WHERE id = 'i5'");
    db.line("i5", "S", "21", "-1000.00", "-210.00");

    // The customer pays F1 less its storno (10,890.00) in two parts, the second in cash, and
    // F2 in two parts at the bank's rates of the days: 150.00 at 5.10 and 217.03 at 5.08.
    db.payment("p1", "i1", "5000.00", "2025-09-16");
    db.payment("p2", "i1", "5890.00", "2025-09-26", "numerar");
    db.payment("p3", "i2", "150.00", "2025-09-15", "transfer", "5.10");
    db.payment("p4", "i2", "217.03", "2025-09-25", "transfer", "5.08");

    // Purchases, each through the import of its e-invoice. The euro invoice states no rate
    // and no VAT: it takes the national bank's 5.0851 of its date.
    r1 = receive("m1", purchase_xml(false, "FA 101", "2025-09-04", "RON", "RO1000001",
                                    {{"3000.00", "630.00", "S", "21"}}));
    r2 = receive("m2", purchase_xml(false, "FB-55", "2025-09-06", "RON", "RO1000002",
                                    {{"4000.00", "0.00", "AE", "0"}}));
    r3 = receive("m3", purchase_xml(false, "EU778", "2025-09-09", "EUR", "DE123456789",
                                    {{"800.00", "0.00", "K", "0"}}));
    r4 = receive("m4", purchase_xml(true, "FA 102", "2025-09-18", "RON", "RO1000001",
                                    {{"500.00", "105.00", "S", "21"}}));

    // FA101 less its credit note (3,025.00) paid in two parts; EU778 in two parts in euro,
    // 300.00 at 5.09 and 500.00 at 5.10.
    supplier_payment("q1", r1, "2000.00", "2025-09-10", "NULL");
    supplier_payment("q2", r1, "1025.00", "2025-09-24", "NULL");
    supplier_payment("q3", r3, "300.00", "2025-09-20", "5.09");
    supplier_payment("q4", r3, "500.00", "2025-09-29", "5.10");
  }

  std::string receive(const std::string& message, const std::string& xml) {
    const auto result =
        import_received_archive(*db.pool, db.dir.path() / "archive", "c1", "14399840",
                                {message, std::nullopt, kMonthScenarioTo},
                                testing::message_zip(testing::addressed_to(xml, "14399840")),
                                [this](const std::string& currency, const std::string& date) {
                                  bank_asked.push_back(currency + " " + date);
                                  return std::optional<double>(5.0851);
                                });
    EXPECT_EQ(result.outcome, ReceivedImportOutcome::Imported);
    return result.received_invoice_id.value_or("");
  }

  void supplier_payment(const std::string& id, const std::string& invoice,
                        const std::string& amount, const std::string& date,
                        const std::string& rate) {
    db.exec(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at, method, exchange_rate) VALUES ('" +
        id + "', '" + invoice + "', 'c1', '" + amount + "', '" + date + "', 'transfer', " + rate +
        ")");
  }

  // Closing balance of every account with lines: debit positive, credit negative.
  std::map<std::string, std::string> trial_balance() {
    const auto tb = db::load_account_balances(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
    EXPECT_TRUE(tb.balanced);
    std::map<std::string, std::string> out;
    for (const auto& row : tb.rows) {
      const Decimal balance =
          *Decimal::parse(row.closing_debit) - *Decimal::parse(row.closing_credit);
      out[row.account_code] = balance.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
    }
    return out;
  }

  std::string r1, r2, r3, r4;
  std::vector<std::string> bank_asked;
};

TEST_F(SeptemberMonth, LedgerVatAndPartnersAgreeWithTheDocuments) {
  const auto result = db::generate_gl_journal(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  EXPECT_TRUE(result.skipped_received_refs.empty());
  EXPECT_TRUE(result.unrated_received_refs.empty());
  // Only the invoice without a rate of its own went to the bank.
  EXPECT_EQ(bank_asked, std::vector<std::string>{"EUR 2025-09-09"});

  // The documents' own numbers are the notes' references; the credit note is negative.
  const auto credit = db::fetch_received_invoice(*db.pool, r4, "c1");
  EXPECT_EQ(credit.series, "FA");
  EXPECT_EQ(credit.number, "FA 102");
  EXPECT_EQ(credit.total_amount, "-605.00");
  EXPECT_EQ(db.text("SELECT group_concat(transaction_id, ',') FROM (SELECT transaction_id FROM "
                    "gl_journal WHERE source_type = 'RECEIVED_INVOICE' ORDER BY transaction_date)"),
            "FA 101,FB-55,EU778,FA 102");

  const std::map<std::string, std::string> expected = {
      // Customers: F3 5,000.00 + F4 2,000 × 5.09 = 10,180.00 open; F1, F5 and F2 settled.
      {"4111", "15180.00"},
      // Suppliers: FB55 4,000.00 open (its VAT is self-assessed, not owed); FA101 less its
      // credit note and EU778 settled.
      {"401", "-4000.00"},
      // Sales: F1 10,000 − F5 1,000 + F3 5,000 + F4 10,180; F2 goods and services.
      {"707", "-24180.00"},
      {"701", "-514.88"},
      {"704", "-1029.76"},
      // Collected: F1 2,100 − F5 210 + F2 108.11 + 216.27, and self-assessed FB55 840.00
      // (21 % of 4,000) and EU778 854.30 (21 % of 800 × 5.0851 = 4,068.08).
      {"4427", "-3908.68"},
      // Deductible: FA101 630 − FA102 105 + 840.00 + 854.30.
      {"4426", "2219.30"},
      // Purchases: 3,000 + 4,000 + 4,068.08 − 500.
      {"607", "10568.08"},
      // Bank in lei: 5,000 in, 2,000 and 1,025 out; cash: 5,890 in.
      {"5121", "1975.00"},
      {"5311", "5890.00"},
      // Bank in euro: 765.00 + 1,102.51 in (150 × 5.10, 217.03 × 5.08), 1,527.00 + 2,550.00
      // out (300 × 5.09, 500 × 5.10).
      {"5124", "-2209.49"},
      // F2's first payment brings 765.00 for 763.85 carried (1,869.03 − 217.03 × 5.0923
      // = 1,105.18): a gain of 1.15; the second 1,102.51 for the 1,105.17 left: a loss of
      // 2.66. EU778: 1,527.00 for 1,525.53 and 2,550.00 for 2,542.55 — losses of 1.47 and
      // 7.45.
      {"765", "-1.15"},
      {"665", "11.58"},
  };
  EXPECT_EQ(trial_balance(), expected);

  // Every note balances.
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM (SELECT j.id FROM gl_journal j JOIN gl_entry e ON "
                    "e.journal_pk = j.id GROUP BY j.id HAVING printf('%.2f', "
                    "SUM(CAST(e.debit AS REAL))) <> printf('%.2f', SUM(CAST(e.credit AS REAL))))"),
            "0");

  // The period's VAT as the return counts it equals the documents', self-assessment included.
  const auto vat =
      db::sum_issued_received_vat(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  EXPECT_EQ(vat.vat_collected.to_string(), "3908.68");
  EXPECT_EQ(vat.vat_deductible.to_string(), "2219.30");
  const auto rec = db::reconcile_gl(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  EXPECT_TRUE(rec.balanced);
  EXPECT_TRUE(rec.discrepancies.empty()) << rec.discrepancies.front();
  EXPECT_EQ(rec.vat_collected_gl, rec.vat_collected_d300);
  EXPECT_EQ(rec.vat_deductible_gl, rec.vat_deductible_d300);

  // The credit note offsets its supplier in the payables' ageing: FA101 less FA102 and
  // EU778 are settled, only FB55 is open.
  const auto aging =
      db::compute_aging_buckets(*db.pool, "c1", "2025-09-30", db::AgingDirection::Payable);
  ASSERT_EQ(aging.rows.size(), 1u);
  EXPECT_EQ(aging.rows[0].partner_cui, "RO1000002");
  EXPECT_EQ(aging.rows[0].total_outstanding, "4000.00");
}

// The advance of 5,000 + 1,050 VAT and its final invoice of 12,000 + 2,520 whose settlement
// deducts it (a negative line at the advance's rate on the e-invoice): the final invoice is
// 8,470 with VAT 1,470.
TEST_F(SeptemberMonth, AFinalInvoiceDeductsItsAdvanceOnce) {
  db.invoice("a1", "F6", "2025-09-03", "VALIDATED");
  db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'a1'");
  db.line("a1", "S", "21", "5000.00", "1050.00");
  db.payment("pa", "a1", "6050.00", "2025-09-04");
  db.invoice("a2", "F7", "2025-09-20", "VALIDATED");
  db.line("a2", "S", "21", "12000.00", "2520.00");
  db.exec(
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('s1', 'c1', 'a2', 'a1', '5000.00', '1050.00', '21.00')");
  db::generate_gl_journal(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  const auto balances = trial_balance();
  // The advance is paid and its account emptied; the final invoice's 8,470 is open; the
  // VAT of the sale is collected once: 2,520 = 1,050 + 1,470.
  EXPECT_EQ(balances.at("4111"), "23650.00");  // 15,180 + 8,470
  EXPECT_EQ(balances.count("419") ? balances.at("419") : "0.00", "0.00");
  EXPECT_EQ(balances.at("4427"), "-6428.68");  // 3,908.68 + 2,520
  EXPECT_EQ(balances.at("707"), "-36180.00");  // 24,180 + 12,000
  const auto vat =
      db::sum_issued_received_vat(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  EXPECT_EQ(vat.vat_collected.to_string(), "6428.68");
  const auto rec = db::reconcile_gl(*db.pool, "c1", kMonthScenarioFrom, kMonthScenarioTo);
  EXPECT_TRUE(rec.discrepancies.empty());
}

}  // namespace
}  // namespace tovanel
