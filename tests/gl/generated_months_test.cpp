// Which generated months an audit file may take as they are: a write leaves stale the months
// of its company whose notes it can change, and no other.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/gl/generator.hpp"
#include "db/period_locks.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

// January to April of a company whose March holds one of each kind of source, several
// read through documents of other months, and a sale of a second company in March.
struct FourMonths {
  tovanel::testing::LedgerDb db;

  FourMonths() {
    db.invoice("m1", "F-M1", "2026-03-10", "VALIDATED");
    db.line("m1", "S", "21", "100.00", "21.00");
    db.payment("pm", "m1", "121.00", "2026-03-20");
    // A January sale paid in March: its payment's note names it.
    db.invoice("j1", "F-J1", "2026-01-15", "VALIDATED");
    db.line("j1", "S", "21", "200.00", "42.00");
    db.payment("pj", "j1", "242.00", "2026-03-05");
    // A January advance settled by a March invoice.
    db.invoice("adv", "F-ADV", "2026-01-20", "VALIDATED");
    db.exec("UPDATE invoices SET invoice_kind = 'advance' WHERE id = 'adv'");
    db.line("adv", "S", "21", "50.00", "10.50");
    db.invoice("fin", "F-FIN", "2026-03-25", "VALIDATED");
    db.line("fin", "S", "21", "300.00", "63.00");
    db.exec(
        "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
        "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
        "('s1', 'c1', 'fin', 'adv', '50.00', '10.50', '21.00')");
    // A February invoice storned in March.
    db.invoice("f2", "F-F2", "2026-02-10", "STORNED");
    db.line("f2", "S", "21", "80.00", "16.80");
    db.invoice("st", "F-ST", "2026-03-28", "VALIDATED");
    db.exec("UPDATE invoices SET storno_of_invoice_id = 'f2' WHERE id = 'st'");
    db.line("st", "S", "21", "-80.00", "-16.80");
    // A February sale in EUR paid in March after February's revaluation.
    db.invoice("e1", "F-E1", "2026-02-03", "VALIDATED", "EUR", "5.00");
    db.line("e1", "Z", "0", "100.00", "0.00");
    db.exec(
        "UPDATE invoices SET total_amount = '100.00' WHERE id = 'e1';"
        "INSERT INTO fx_revaluation (id, company_id, period, invoice_id, invoice_kind, "
        "currency, foreign_outstanding, month_end_rate, prior_rate, revalued_lei, prior_lei, "
        "diff_lei) VALUES ('fx1', 'c1', '2026-02', 'e1', 'ISSUED', 'EUR', '100', '5.10', "
        "'5.00', '510', '500', '10')");
    db.payment("pe", "e1", "100.00", "2026-03-15", "transfer", "5.05");
    // A purchase of March, paid in March, and a January advance received settled in March.
    db.received("rm", "FR", "1", "2026-03-12");
    db.received_line("rm", "S", "21", "400.00", "84.00");
    db.exec(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at, method) VALUES ('rpm', 'rm', 'c1', '484.00', '2026-03-22', 'transfer')");
    db.received("ra", "FR", "2", "2026-01-08", "RO9000001", "RON", "NULL", "'0'", 1);
    db.received_line("ra", "S", "21", "60.00", "12.60");
    db.received("rf", "FR", "3", "2026-03-18");
    db.received_line("rf", "S", "21", "600.00", "126.00");
    db.exec(
        "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
        "advance_received_id, advance_base, advance_vat, advance_vat_rate) VALUES "
        "('rs1', 'c1', 'rf', 'ra', '60.00', '12.60', '21.00')");
    // A fiscal receipt of March linked to a February invoice.
    db.invoice("lk", "F-LK", "2026-02-20", "VALIDATED");
    db.line("lk", "S", "21", "50.00", "10.50");
    db.exec(
        "INSERT INTO fiscal_receipts (id, company_id, serie_casa, nr_z, report_date, total, "
        "numerar, status) VALUES ('z1', 'c1', 'AA', 7, '2026-03-31', '121.00', '121.00', "
        "'POSTED');"
        "INSERT INTO fiscal_receipt_vat_lines (id, receipt_id, vat_category, rate, baza, tva) "
        "VALUES ('zv1', 'z1', 'S', '21', '100.00', '21.00');"
        "INSERT INTO fiscal_receipt_invoice_links (id, receipt_id, invoice_id, amount) VALUES "
        "('zl1', 'z1', 'lk', '60.50')");
    // April: a sale paid in April, a purchase.
    db.invoice("a1", "F-A1", "2026-04-10", "VALIDATED");
    db.line("a1", "S", "21", "10.00", "2.10");
    db.payment("pa", "a1", "12.10", "2026-04-12");
    db.received("ra4", "FR", "4", "2026-04-02");
    db.received_line("ra4", "S", "21", "20.00", "4.20");
    // The second company's March sale, to a partner of its own.
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('kb', 'c2', 'customer', 'RO23456789', 'Client B SRL');"
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES ('b1', 'c2', 'kb', 'B', 1, 'B1', '2026-03-10', '2026-03-10', 'RON', '0', '0', "
        "'0', 'VALIDATED');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('b1-1', 'b1', 1, 'x', '1', 'buc', '10.00', '21', 'S', '10.00', '2.10', '12.10')");
    generate();
  }

  void generate() {
    generate_gl_journal(*db.pool, "c1", "2026-01-01", "2026-04-30");
    generate_gl_journal(*db.pool, "c2", "2026-03-01", "2026-03-31");
  }

  bool current(const std::string& company, const std::string& month) {
    return gl_month_is_current(*db.pool, company, month);
  }

  // The notes dated in a month, line by line, with what the audit file states of them.
  std::vector<std::string> notes(const std::string& company, const std::string& month) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.source_type || ' ' || j.source_id || ' ' || j.transaction_date || ' ' || "
        "j.description || ' ' || j.transaction_id || ' ' || e.account_code || ' ' || e.debit "
        "|| ' ' || e.credit || ' ' || COALESCE(e.tax_code, '') || ' ' || "
        "COALESCE(e.currency_code, '') || ' ' || COALESCE(e.amount_fx_foreign, '') FROM "
        "gl_journal j JOIN gl_entry e ON e.journal_pk = j.id WHERE j.company_id = ?1 AND "
        "substr(j.transaction_date, 1, 7) = ?2 ORDER BY 1");
    st.bind(1, company).bind(2, month);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
  }
};

// Each write, and whether it leaves stale March and April of the first company and March of
// the second. Whatever a write leaves current must also come out the same when generated
// again: each case checks that too, so a month wrongly taken as current fails here even
// where the table says otherwise.
TEST(GeneratedMonths, AWriteLeavesStaleOnlyTheMonthsItCanChange) {
  struct Case {
    const char* what;
    const char* sql;
    bool march, april, other_company;
  };
  const Case cases[] = {
      // Elsewhere: another company, another month, or nothing the notes are made from.
      {"a line of the other company's March sale",
       "UPDATE invoice_line_items SET vat_amount = '2.00' WHERE invoice_id = 'b1'", false, false,
       true},
      {"a contact of the other company", "UPDATE contacts SET cui = 'RO1' WHERE id = 'kb'", false,
       false, true},
      {"the other company's cash VAT", "UPDATE companies SET cash_vat = 1 WHERE id = 'c2'", false,
       false, true},
      {"a line of an April sale",
       "UPDATE invoice_line_items SET vat_amount = '2.00' WHERE invoice_id = 'a1'", false, true,
       false},
      {"an April payment", "UPDATE payments SET amount = '10.00' WHERE id = 'pa'", false, true,
       false},
      {"an April purchase's VAT line",
       "UPDATE received_invoice_vat_lines SET vat_amount = '4.00' WHERE received_invoice_id = "
       "'ra4'",
       false, true, false},
      {"a new April purchase",
       "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
       "issuer_name, total_amount, currency, issue_date, xml_path, status, net_amount) VALUES "
       "('rn', 'c1', 'dl-rn', 'RO9000001', 'F', '0', 'RON', '2026-04-20', '/x', 'NEW', '0')",
       false, true, false},
      {"the invoice counter of the company",
       "UPDATE companies SET last_invoice_number = 99 WHERE id = 'c1'", false, false, false},
      {"a month locked and unlocked",
       "INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
       "('l1', 'c1', '2026-03', 0, 'DECLARATION'); DELETE FROM period_locks",
       false, false, false},
      // In March, each kind of source.
      {"a March sale", "UPDATE invoices SET full_number = 'F-X' WHERE id = 'm1'", true, false,
       false},
      {"a line of a March sale",
       "UPDATE invoice_line_items SET vat_amount = '20.00' WHERE invoice_id = 'm1'", true, false,
       false},
      {"a new March sale",
       "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
       "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
       "VALUES ('n1', 'c1', 'k1', 'F', 90, 'F-N1', '2026-03-03', '2026-03-03', 'RON', '0', "
       "'0', '0', 'VALIDATED')",
       true, false, false},
      {"a March payment", "UPDATE payments SET amount = '100.00' WHERE id = 'pm'", true, false,
       false},
      {"a March payment deleted", "DELETE FROM payments WHERE id = 'pm'", true, false, false},
      {"a January sale paid in March", "UPDATE invoices SET full_number = 'F-Y' WHERE id = 'j1'",
       true, false, false},
      {"a line of a January sale paid in March",
       "UPDATE invoice_line_items SET vat_amount = '40.00' WHERE invoice_id = 'j1'", true, false,
       false},
      {"the advance a March invoice settles",
       "UPDATE invoices SET currency = 'EUR', exchange_rate = 5 WHERE id = 'adv'", true, false,
       false},
      {"a settlement of a March invoice",
       "UPDATE advance_invoice_settlements SET advance_vat = '10.00' WHERE id = 's1'", true, false,
       false},
      {"the February invoice storned in March",
       "UPDATE invoice_line_items SET vat_amount = '16.00' WHERE invoice_id = 'f2'", true, false,
       false},
      {"the revaluation a March payment is valued at",
       "UPDATE fx_revaluation SET month_end_rate = '5.20' WHERE id = 'fx1'", true, false, false},
      {"a March purchase", "UPDATE received_invoices SET number = 'FR9' WHERE id = 'rm'", true,
       false, false},
      {"a VAT line of a March purchase",
       "UPDATE received_invoice_vat_lines SET vat_amount = '80.00' WHERE received_invoice_id = "
       "'rm'",
       true, false, false},
      {"a payment of a March purchase",
       "UPDATE received_invoice_payments SET amount = '400.00' WHERE id = 'rpm'", true, false,
       false},
      {"the VAT line of an advance received settled in March",
       "UPDATE received_invoice_vat_lines SET vat_category = 'AE' WHERE received_invoice_id = "
       "'ra'",
       true, false, false},
      {"a settlement of a March purchase",
       "UPDATE advance_received_settlements SET advance_base = '50.00' WHERE id = 'rs1'", true,
       false, false},
      {"a March fiscal receipt", "UPDATE fiscal_receipts SET nr_z = 8 WHERE id = 'z1'", true, false,
       false},
      {"a VAT line of a March fiscal receipt",
       "UPDATE fiscal_receipt_vat_lines SET baza = '99.00', tva = '22.00' WHERE id = 'zv1'", true,
       false, false},
      {"a link of a March fiscal receipt",
       "UPDATE fiscal_receipt_invoice_links SET pay_means = 'CARD' WHERE id = 'zl1'", true, false,
       false},
      {"the February invoice a March receipt is linked to",
       "UPDATE invoice_line_items SET vat_amount = '10.00' WHERE invoice_id = 'lk'", true, false,
       false},
      // Deleted, with what hangs off them.
      {"an April sale deleted",
       "DELETE FROM payments WHERE invoice_id = 'a1'; DELETE FROM invoice_line_items WHERE "
       "invoice_id = 'a1'; DELETE FROM invoices WHERE id = 'a1'",
       false, true, false},
      {"a March purchase deleted",
       "DELETE FROM received_invoice_payments WHERE received_invoice_id = 'rm'; DELETE FROM "
       "received_invoice_vat_lines WHERE received_invoice_id = 'rm'; DELETE FROM "
       "received_invoices WHERE id = 'rm'",
       true, false, false},
      {"a settlement of a March invoice deleted",
       "DELETE FROM advance_invoice_settlements WHERE id = 's1'", true, false, false},
      {"a settlement of a March purchase deleted",
       "DELETE FROM advance_received_settlements WHERE id = 'rs1'", true, false, false},
      {"the revaluation a March payment is valued at deleted", "DELETE FROM fx_revaluation", true,
       false, false},
      {"a March fiscal receipt deleted with its lines and links",
       "DELETE FROM fiscal_receipts WHERE id = 'z1'", true, false, false},
      // Moved from one month to another: both.
      {"a March sale moved to April",
       "UPDATE invoices SET issue_date = '2026-04-01' WHERE id = 'm1'", true, true, false},
      {"an April sale moved to March",
       "UPDATE invoices SET issue_date = '2026-03-01' WHERE id = 'a1'", true, true, false},
      {"an April payment moved to March",
       "UPDATE payments SET paid_at = '2026-03-30T09:00:00' WHERE id = 'pa'", true, true, false},
      {"an April purchase moved to March",
       "UPDATE received_invoices SET issue_date = '2026-03-02' WHERE id = 'ra4'", true, true,
       false},
      // Read by every month of the company.
      {"a contact of the company", "UPDATE contacts SET cui = 'RO87654321' WHERE id = 'k1'", true,
       true, false},
      {"the company's cash VAT", "UPDATE companies SET cash_vat = 1 WHERE id = 'c1'", true, true,
       false},
      {"the company's VAT status", "UPDATE companies SET vat_payer = 0 WHERE id = 'c1'", true, true,
       false},
      {"the company's account for services",
       "INSERT INTO account_mapping (id, company_id, product_type, expense_account, updated_at) "
       "VALUES ('am1', 'c1', 'serviciu', '611', 0)",
       true, true, false},
      {"the file's own count", "UPDATE gl_source_changes SET changes = changes + 1", true, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FourMonths f;
    for (const char* month : {"2026-01", "2026-02", "2026-03", "2026-04"})
      ASSERT_TRUE(f.current("c1", month)) << month;
    ASSERT_TRUE(f.current("c2", "2026-03"));
    const auto march = f.notes("c1", "2026-03"), april = f.notes("c1", "2026-04"),
               other = f.notes("c2", "2026-03");
    f.db.exec(c.sql);
    EXPECT_EQ(!f.current("c1", "2026-03"), c.march);
    EXPECT_EQ(!f.current("c1", "2026-04"), c.april);
    EXPECT_EQ(!f.current("c2", "2026-03"), c.other_company);
    const bool march_kept = f.current("c1", "2026-03"), april_kept = f.current("c1", "2026-04"),
               other_kept = f.current("c2", "2026-03");
    f.generate();
    if (march_kept) {
      EXPECT_EQ(f.notes("c1", "2026-03"), march);
    }
    if (april_kept) {
      EXPECT_EQ(f.notes("c1", "2026-04"), april);
    }
    if (other_kept) {
      EXPECT_EQ(f.notes("c2", "2026-03"), other);
    }
    EXPECT_TRUE(f.current("c1", "2026-03"));
    EXPECT_TRUE(f.current("c2", "2026-03"));
  }
}

// Filing locks its months and a correction takes the locks off again: neither changes a
// note, and a sale written while its month was locked still leaves the month stale.
TEST(GeneratedMonths, LocksChangeNoMonthButWhatIsWrittenUnderThemDoes) {
  FourMonths f;
  insert_period_lock(*f.db.pool, "c1", "2026-03", "DECLARATION", std::nullopt, std::nullopt);
  delete_period_lock(*f.db.pool, "c1", "2026-03");
  EXPECT_TRUE(f.current("c1", "2026-03"));

  insert_period_lock(*f.db.pool, "c1", "2026-03", "MANUAL", std::nullopt, std::nullopt);
  f.db.exec("UPDATE invoice_line_items SET vat_amount = '20.00' WHERE invoice_id = 'm1'");
  delete_period_lock(*f.db.pool, "c1", "2026-03");
  EXPECT_FALSE(f.current("c1", "2026-03"));
  EXPECT_TRUE(f.current("c1", "2026-04"));
}

}  // namespace
}  // namespace tovanel::db
