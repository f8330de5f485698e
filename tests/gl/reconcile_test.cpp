#include "db/declarations/reconcile.hpp"

#include <gtest/gtest.h>

#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/balance_sheet.hpp"
#include "db/gl/closing.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/posting.hpp"
#include "error/app_error.hpp"
#include "gl/support/raw_note.hpp"
#include "gl/support/refusal.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

using tovanel::testing::raw_note;

using tovanel::testing::refusal;

class Reconcile : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;

  std::string vat(const std::string& from, const std::string& to) {
    const auto t = sum_issued_received_vat(*db.pool, "c1", from, to);
    return gl_money_text(t.vat_collected) + " / " + gl_money_text(t.vat_deductible);
  }

  static std::string figures(const GlReconciliation& r) {
    std::string out = std::string(r.balanced ? "balanced" : "unbalanced") + " " + r.total_debit +
                      " " + r.total_credit + " " + r.vat_collected_gl + " " + r.vat_collected_d300 +
                      " " + r.vat_deductible_gl + " " + r.vat_deductible_d300;
    for (const auto& m : r.discrepancies) out += " | " + m;
    return out;
  }

  GlReconciliation march() { return reconcile_gl(*db.pool, "c1", "2025-03-01", "2025-03-31"); }
};

TEST_F(Reconcile, VatTotalsCountTheDocumentsAsTheReturnDoes) {
  db.invoice("i1", "F1", "2025-03-05", "VALIDATED");
  db.line("i1", "S", "19", "1000.00", "190.00");
  db.invoice("i2", "F2", "2025-03-06", "STORNED", "EUR", "4.9764");
  db.line("i2", "S", "19", "100.00", "19.00");  // 94.5516 lei
  db.invoice("i3", "F3", "2025-03-07", "DRAFT");
  db.line("i3", "S", "19", "100.00", "19.00");
  db.invoice("i4", "F4", "2025-04-01", "VALIDATED");
  db.line("i4", "S", "19", "100.00", "19.00");
  db.received("r1", "A", "1", "2025-03-10");
  db.received_line("r1", "AE", "19", "200.00", "38.00");
  db.received_line("r1", "K ", "19", "50.00", "10.00");  // K with a blank: deductible only
  db.received_line("r1", "S", "19", "263.16", "50.00");
  db.received("r2", "A", "2", "2025-03-11");
  db.received_line("r2", "S", "19", "100.00", "19.00");
  db.exec("UPDATE received_invoices SET status = 'REJECTED' WHERE id = 'r2'");
  EXPECT_EQ(vat("2025-03-01", "2025-03-31"), "322.55 / 98.00");
  EXPECT_EQ(vat("2025-04-01", "2025-04-30"), "19.00 / 0.00");
}

TEST_F(Reconcile, SettledAdvanceVatIsCollectedOnce) {
  db.invoice("a1", "AV1", "2025-02-10", "VALIDATED");
  db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'a1'");
  db.line("a1", "S", "19", "5000.00", "950.00");
  db.invoice("f1", "F1", "2025-03-12", "VALIDATED");
  db.line("f1", "S", "19", "12000.00", "2280.00");
  db.exec(
      "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
      "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
      "('s1', 'c1', 'f1', 'a1', '5000.00', '950.00', '19.00')");
  // The advance's VAT in its month; the final invoice's month only what remains.
  EXPECT_EQ(vat("2025-02-01", "2025-02-28"), "950.00 / 0.00");
  EXPECT_EQ(vat("2025-03-01", "2025-03-31"), "1330.00 / 0.00");
  generate_gl_journal(*db.pool, "c1", "2025-01-01", "2025-12-31");
  const GlReconciliation r = march();
  EXPECT_EQ(r.vat_collected_gl, r.vat_collected_d300) << figures(r);
  EXPECT_TRUE(r.discrepancies.empty()) << figures(r);
}

TEST_F(Reconcile, CashVatCountsWhenPaid) {
  db.exec("UPDATE companies SET cash_vat = 1, cash_vat_start = '2025-03-01' WHERE id = 'c1'");
  db.invoice("i1", "F1", "2025-03-05", "VALIDATED");
  db.line("i1", "S", "19", "1000.00", "190.00");
  db.invoice("i0", "F0", "2025-02-28", "VALIDATED");  // before the window: counts on its date
  db.line("i0", "S", "19", "100.00", "19.00");
  db.exec("UPDATE invoices SET total_amount = '1190.00' WHERE id = 'i1'");
  db.exec("UPDATE invoices SET total_amount = '119.00' WHERE id = 'i0'");
  db.payment("p1", "i1", "595.00", "2025-04-10T09:30:00");
  db.payment("p0", "i0", "119.00", "2025-04-11");
  // A supplier applying cash VAT itself: its VAT is deductible when paid.
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, cash_vat) VALUES "
      "('k9', 'c1', 'supplier', 'RO9000001', 'Furnizor', 1)");
  db.received("r1", "A", "1", "2025-03-10", " ro9000001");
  db.received_line("r1", "S", "19", "500.00", "95.00");
  db.exec(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at) VALUES ('rp1', 'r1', 'c1', '119.00', '2025-04-20')");
  EXPECT_EQ(vat("2025-02-01", "2025-02-28"), "19.00 / 0.00");
  EXPECT_EQ(vat("2025-03-01", "2025-03-31"), "0.00 / 0.00");
  EXPECT_EQ(vat("2025-04-01", "2025-04-30"), "95.00 / 19.00");

  // A storno in May takes back only the 95.00 that had become due; the rest was deferred.
  db.invoice("s1", "F9", "2025-05-02", "VALIDATED");
  db.line("s1", "S", "19", "-1000.00", "-190.00");
  db.exec(
      "UPDATE invoices SET total_amount = '-1190.00', storno_of_invoice_id = 'i1' "
      "WHERE id = 's1'");
  db.exec("UPDATE invoices SET status = 'STORNED' WHERE id = 'i1'");
  EXPECT_EQ(vat("2025-05-01", "2025-05-31"), "-190.00 / 0.00");  // no deferred VAT posted
  raw_note(db, "i1", "2025-03-05", {"4111 1190.00 0", "704 0 1000.00", "4428 0 190.00"}, "INVOICE");
  EXPECT_EQ(vat("2025-05-01", "2025-05-31"), "-95.00 / 0.00");
  EXPECT_EQ(vat("2025-04-01", "2025-04-30"), "95.00 / 19.00");
}

TEST_F(Reconcile, LedgerTotalsAndTheirTolerances) {
  EXPECT_EQ(figures(march()), "balanced 0.00 0.00 0.00 0.00 0.00 0.00");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;
  };
  const Case cases[] = {
      {"one ban short",
       {"4111 1000.00 0", "704 0 999.99"},
       "unbalanced 1000.00 999.99 0.00 0.00 0.00 0.00 | Dezechilibru GL: Σdebit=1.000,00 ≠ "
       "Σcredit=999,99 (diferenta 0,01)"},
      {"credits above debits",
       {"4111 1499.5 0", "704 0 1500.00"},
       "unbalanced 1499.50 1500.00 0.00 0.00 0.00 0.00 | Dezechilibru GL: Σdebit=1.499,50 ≠ "
       "Σcredit=1.500,00 (diferenta 0,50)"},
      {"rounded away",
       {"4111 1000.004 0", "704 0 1000.00"},
       "balanced 1000.00 1000.00 0.00 0.00 0.00 0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec("DELETE FROM gl_journal");
    raw_note(db, "n", "2025-03-10", c.lines);
    EXPECT_EQ(figures(march()), c.expected);
  }
}

TEST_F(Reconcile, VatFiguresAgreeWithinOneBan) {
  db.invoice("i1", "F1", "2025-03-05", "VALIDATED");
  db.line("i1", "S", "19", "10000.00", "1900.01");
  db.received("r1", "A", "1", "2025-03-10");
  db.received_line("r1", "S", "19", "100.00", "19.00");
  raw_note(db, "v", "2025-03-05", {"4111 11900.00 0", "707 0 10000.00", "4427 0 1900.00"});
  raw_note(db, "r", "2025-03-10", {"628 100.00 0", "4426 19.00 0", "401 0 119.00"});
  EXPECT_EQ(figures(march()), "balanced 12019.00 12019.00 1900.00 1900.01 19.00 19.00");
  db.exec("UPDATE invoice_line_items SET vat_amount = '1900.02'");
  db.exec("UPDATE received_invoice_vat_lines SET vat_amount = '21.50'");
  db.exec("UPDATE gl_entry SET debit = '1000.00' WHERE account_code = '4111'");
  EXPECT_EQ(figures(march()),
            "unbalanced 1119.00 12019.00 1900.00 1900.02 19.00 21.50"
            " | Dezechilibru GL: Σdebit=1.119,00 ≠ Σcredit=12.019,00 (diferenta 10.900,00)"
            " | TVA colectată pe livrări (R9–R11, R16): GL 1.900,00 ≠ D300 1.900,02 — F1: D300 "
            "1.900,02, fără notă contabilă"
            " | TVA deductibilă (R18–R25, R30): GL 19,00 ≠ D300 21,50 — factura primită A1: D300 "
            "21,50, fără notă contabilă");
}

TEST_F(Reconcile, AnAgreeingPeriodStillAgreesAfterItsVatCloseAndWithZReports) {
  db.invoice("i1", "F1", "2025-03-05", "VALIDATED");
  db.line("i1", "S", "19", "100.00", "19.00");
  db.received("r1", "A", "1", "2025-03-10");
  db.received_line("r1", "S", "19", "50.00", "9.50");
  raw_note(db, "i1", "2025-03-05", {"4111 119.00 0", "707 0 100.00", "4427 0 19.00"}, "INVOICE");
  raw_note(db, "r1", "2025-03-10", {"628 50.00 0", "4426 9.50 0", "401 0 59.50"},
           "RECEIVED_INVOICE");
  // A Z report of 238.00 with VAT 38.00, 119.00 of which was the receipt of invoice i1:
  // the ledger carries only the other 19.00 of its VAT.
  db.exec(
      "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, total, "
      "numerar, status) VALUES ('z1', 'c1', 'AB', 7, '2025-03-20', '238.00', '238.00', "
      "'POSTED'), ('z2', 'c1', 'AB', 8, '2025-03-21', '119.00', '119.00', 'DRAFT');"
      "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
      "VALUES ('zl1', 'z1', 'S', '19', '200.00', '38.00'), "
      "('zl2', 'z2', 'S', '19', '100.00', '19.00');"
      "INSERT INTO fiscal_receipt_invoice_links (id, receipt_id, invoice_id, amount) VALUES "
      "('zk1', 'z1', 'i1', '119.00')");
  raw_note(db, "z1", "2025-03-20",
           {"5311 119.00 0", "4111 0 119.00", "5311 119.00 0", "707 0 100.00", "4427 0 19.00"},
           "FISCAL_RECEIPT");
  EXPECT_EQ(figures(march()), "balanced 416.50 416.50 38.00 38.00 9.50 9.50");
  close_vat_period(*db.pool, "c1", "2025-03-01", "2025-03-31");
  EXPECT_EQ(figures(march()), "balanced 454.50 454.50 38.00 38.00 9.50 9.50");
}

TEST_F(Reconcile, AnUnreadableLedgerAmountIsAnErrorNotAZero) {
  raw_note(db, "ok", "2025-03-05", {"4111 119.00 0", "4427 0 119.00"});
  raw_note(db, "bad", "2025-03-06", {"4427 x 0", "4111 0 5.00"});
  EXPECT_EQ(refusal([&] { march(); }).rfind("Database", 0), 0u) << refusal([&] { march(); });
}

TrialBalanceRow row(const std::string& code, const std::string& debit, const std::string& credit) {
  TrialBalanceRow r;
  r.account_code = code;
  r.closing_debit = debit;
  r.closing_credit = credit;
  return r;
}

TEST(BalanceSheet, ClassifiesClosingBalancesByAccount) {
  const auto s = classify_balance_sheet({row("2131", "10000.00", "0.00"),
                                         row("2813", "0.00", "4000.00"),
                                         row("371", "50.00", "0"),
                                         row("4111", "700.00", "0"),
                                         row("4112", "0", "80.00"),
                                         row("471", "5.00", "0"),
                                         row("4711", "6.00", "0"),
                                         row("4751", "0", "7.00"),
                                         row("472", "0", "8.00"),
                                         row("5081", "9.00", "0"),
                                         row("5121", "0", "300.00"),
                                         row("5311", "1000.00", "0"),
                                         row("1012", "0", "200.00"),
                                         row("121", "0", "500.00"),
                                         row("1511", "0", "11.00"),
                                         row("1061", "0", "30.00"),
                                         row("129", "30.00", "0"),
                                         row("1621", "0", "12.00"),
                                         row("628", "40.00", "0"),
                                         row("704", "0", "60.00"),
                                         row("8035", "999.00", "0"),
                                         row("", "1.00", "0"),
                                         row("x", "abc", "0")},
                                        "2025-12-31");
  EXPECT_EQ(s.period_to, "2025-12-31");
  EXPECT_EQ(s.immobilized_assets, "6000.00");
  EXPECT_EQ(s.inventory, "50.00");
  EXPECT_EQ(s.receivables, "706.00");  // 4111 and 4711
  EXPECT_EQ(s.prepaid_expenses, "5.00");
  EXPECT_EQ(s.deferred_revenue, "15.00");
  EXPECT_EQ(s.short_investments, "9.00");
  EXPECT_EQ(s.cash_bank, "1000.00");
  EXPECT_EQ(s.current_liabilities, "380.00");  // 4112 advance and 5121 overdraft
  EXPECT_EQ(s.equity, "200.00");               // 1012 and 1061, less the 129 distributed
  EXPECT_EQ(s.current_result, "520.00");       // 121 closed, and 704 - 628 not yet
  EXPECT_EQ(s.provisions, "11.00");
  EXPECT_EQ(s.long_term_debt, "12.00");
  EXPECT_EQ(s.total_assets, "7770.00");
  EXPECT_EQ(s.total_equity_liabilities, "1138.00");
  EXPECT_FALSE(s.balanced);
}

TEST(BalanceSheet, SizeNoteByTotalAssets) {
  const std::string micro = "Probabil microîntreprindere (active ≤ 2.250.000 lei)";
  const std::string small = "Probabil entitate mică → bilanț prescurtat, formular S1003.";
  const std::string large = "Probabil entitate mijlocie/mare → bilanț dezvoltat, formular S1002.";
  const std::pair<const char*, std::string> cases[] = {
      {"-5.00", micro},       {"2250000.00", micro},  {"2250000.01", small},
      {"25000000.00", small}, {"25000000.01", large},
  };
  for (const auto& [assets, note] : cases) {
    SCOPED_TRACE(assets);
    const auto s = classify_balance_sheet({row("2131", assets, "0")}, "2025-12-31");
    EXPECT_EQ(s.entity_size_note.rfind(note, 0), 0u) << s.entity_size_note;
  }
  const auto off = classify_balance_sheet({row("2131", "100.01", "0"), row("1012", "0", "100.00")},
                                          "2025-12-31");
  EXPECT_FALSE(off.balanced);  // exactly one ban apart
}

TEST_F(Reconcile, BalanceSheetOfASaleAndItsCollection) {
  raw_note(db, "s", "2025-03-05", {"4111 1190.00 0", "707 0 1000.00", "4427 0 190.00"});
  raw_note(db, "p", "2025-03-25", {"5121 1190.00 0", "4111 0 1190.00"});
  // Every line up to the end counts, whatever the start.
  for (const char* from : {"2025-01-01", "2025-03-20"}) {
    SCOPED_TRACE(from);
    const auto s = load_entity_size_data(*db.pool, "c1", from, "2025-03-31");
    EXPECT_EQ(s.cash_bank, "1190.00");
    EXPECT_EQ(s.current_liabilities, "190.00");
    EXPECT_EQ(s.current_result, "1000.00");
    EXPECT_EQ(s.receivables, "0.00");
    EXPECT_EQ(s.total_assets, "1190.00");
    EXPECT_EQ(s.total_equity_liabilities, "1190.00");
    EXPECT_TRUE(s.balanced);
  }
}

}  // namespace
}  // namespace tovanel::db
