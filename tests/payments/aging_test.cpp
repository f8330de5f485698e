#include "db/payments/aging.hpp"

#include <gtest/gtest.h>

#include "db/adjustments/fx_revaluation.hpp"
#include "db/gl/generator.hpp"
#include "db/gl/reports.hpp"
#include "support/ledger_db.hpp"
#include "support/payments_backend.hpp"

namespace tovanel {
namespace {

using db::AgingDirection;
using db::AgingRow;

// total, current, 1-30, 31-60, 61-90, over 90
using Amounts = std::vector<std::string>;

Amounts amounts(const AgingRow& r) {
  return {r.total_outstanding, r.current, r.d130, r.d3160, r.d6190, r.over90};
}

const Amounts kZeros(6, "0.00");

class Aging : public testing::PaymentsBackend {
 protected:
  db::AgingReport receivables(const std::string& as_of = "2026-03-31") {
    return report(as_of, AgingDirection::Receivable);
  }
  db::AgingReport payables(const std::string& as_of = "2026-03-31") {
    return report(as_of, AgingDirection::Payable);
  }
  // Every report of these tests is checked against the totals read alone: the same line,
  // or the same error.
  db::AgingReport report(const std::string& as_of, AgingDirection direction) {
    std::optional<AgingRow> totals;
    std::string refused;
    try {
      totals = db::compute_aging_totals(*db.pool, kA, as_of, direction);
    } catch (const AppError& e) {
      refused = e.what();
    }
    try {
      auto full = db::compute_aging_buckets(*db.pool, kA, as_of, direction);
      EXPECT_TRUE(totals) << "the totals alone were refused: " << refused;
      if (totals) {
        EXPECT_EQ(amounts(*totals), amounts(full.totals)) << as_of;
      }
      return full;
    } catch (const AppError& e) {
      EXPECT_EQ(refused, e.what());
      throw;
    }
  }
  void customer(const std::string& id, const std::string& name, const std::string& cui = "") {
    db.exec("INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES ('" + id +
            "', 'co-a', 'CUSTOMER', " + (cui.empty() ? "NULL" : "'" + cui + "'") + ", '" + name +
            "')");
  }
  void supplier(const std::string& cui, int term_days) {
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, "
        "payment_term_days) VALUES ('sup-" +
        cui + "', 'co-a', 'SUPPLIER', '" + cui + "', 'F', " + std::to_string(term_days) + ")");
  }
  static const AgingRow* row(const db::AgingReport& r, const std::string& name) {
    for (const auto& x : r.rows) {
      if (x.partner_name == name) return &x;
    }
    return nullptr;
  }
};

TEST(AgingBucket, Boundaries) {
  const std::pair<long long, int> cases[] = {{-400, 0}, {0, 0},  {1, 1},  {30, 1}, {31, 2},
                                             {60, 2},   {61, 3}, {90, 3}, {91, 4}, {100000, 4}};
  for (const auto& [days, bucket] : cases) EXPECT_EQ(db::aging_bucket(days), bucket) << days;
}

// Each case is its own customer with one invoice of 1000.00 due `days` before the as-of date.
TEST_F(Aging, DaysPastDuePickTheBucket) {
  struct Case {
    const char* due;
    int bucket;  // 1 current ... 5 over 90
  };
  // As of 2026-03-31.
  const Case cases[] = {
      {"2026-04-30", 1}, {"2026-03-31", 1}, {"2026-03-30", 2}, {"2026-03-01", 2}, {"2026-02-28", 3},
      {"2026-01-30", 3}, {"2026-01-29", 4}, {"2025-12-31", 4}, {"2025-12-30", 5}, {"bad-date", 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "c" + std::to_string(++n);
    customer(id, "P" + std::to_string(n));
    invoice(InvoiceRow{.issue_date = "2025-12-01", .due_date = c.due, .contact = id});
  }
  const auto report = receivables();
  ASSERT_EQ(report.rows.size(), std::size(cases));
  n = 0;
  for (const auto& c : cases) {
    const AgingRow* r = row(report, "P" + std::to_string(++n));
    ASSERT_NE(r, nullptr);
    Amounts want = kZeros;
    want[0] = want[c.bucket] = "1000.00";
    EXPECT_EQ(amounts(*r), want) << c.due;
  }
  EXPECT_EQ(report.totals.total_outstanding, "10000.00");
  EXPECT_EQ(report.totals.current, "3000.00");
  EXPECT_EQ(report.totals.partner_name, "");
}

TEST_F(Aging, CountsWhatIsLeftAboveOneCent) {
  const std::string a = invoice("100.00");
  const std::string b = invoice("100.00");
  const std::string c = invoice("100.00");
  stored_payment(a, "99.99");
  stored_payment(b, "99.98");
  stored_payment(c, "150.00");  // overpaid: settled, not a credit
  const auto report = receivables();
  ASSERT_EQ(report.rows.size(), 1u);
  EXPECT_EQ(report.rows[0].partner_name, "Client Mare SRL");
  EXPECT_EQ(report.rows[0].partner_cui, "RO12345674");
  EXPECT_EQ(amounts(report.rows[0]),
            (Amounts{"0.02", "0.00", "0.00", "0.02", "0.00", "0.00"}));  // due 2026-02-10
}

TEST_F(Aging, NothingOpenGivesZeroTotals) {
  auto report = receivables();
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(amounts(report.totals), kZeros);
  EXPECT_EQ(report.as_of, "2026-03-31");

  stored_payment(invoice("100.00"), "100.00");
  report = receivables();
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(amounts(report.totals), kZeros);
  EXPECT_TRUE(payables().rows.empty());
}

// The report as of a date shows what was open on that date.
TEST_F(Aging, AsOfIgnoresLaterInvoicesAndPayments) {
  const std::string id = invoice("1000.00");
  stored_payment(id, "400.00", "2026-02-01");
  stored_payment(id, "600.00", "2026-03-15");
  invoice(InvoiceRow{.issue_date = "2026-03-20"});
  EXPECT_EQ(receivables("2026-02-28").rows.at(0).total_outstanding, "600.00");
  EXPECT_EQ(receivables("2026-03-15").rows.size(), 0u);
  EXPECT_EQ(receivables("2026-03-31").rows.at(0).total_outstanding, "1000.00");

  const std::string bill = received("500.00");
  stored_received_payment(bill, "500.00", "2026-03-01T09:00:00");
  EXPECT_EQ(payables("2026-02-28").rows.at(0).total_outstanding, "500.00");
  EXPECT_TRUE(payables("2026-03-01").rows.empty());
}

TEST_F(Aging, OnlyInvoicesThatReachedTheAuthorityAreAged) {
  for (const char* status : {"DRAFT", "REJECTED", "QUEUED", "SUBMITTED", "VALIDATED"}) {
    invoice(InvoiceRow{.total = "10.00", .status = status});
  }
  EXPECT_EQ(receivables().rows.at(0).total_outstanding, "30.00");
}

// A storno cancels its invoice: together they leave nothing, or the customer's credit for
// what was paid on the cancelled invoice, which then settles the oldest open amount.
TEST_F(Aging, StornoInvoicesOffsetTheirCustomer) {
  const std::string old = invoice(InvoiceRow{.total = "300.00", .due_date = "2025-11-01"});
  const std::string cancelled =
      invoice(InvoiceRow{.total = "1000.00", .status = "STORNED", .due_date = "2026-03-10"});
  stored_payment(cancelled, "400.00");
  invoice(InvoiceRow{.total = "-1000.00", .due_date = "2026-04-15", .storno_of = cancelled});
  auto report = receivables();
  ASSERT_EQ(report.rows.size(), 1u);
  // 300 over 90 days less the 400 credit: the rest of the credit shows as current.
  EXPECT_EQ(amounts(report.rows[0]),
            (Amounts{"-100.00", "-100.00", "0.00", "0.00", "0.00", "0.00"}));

  // A storno still in draft cancels nothing yet.
  db.exec("UPDATE invoices SET status = 'DRAFT' WHERE total_amount = '-1000.00'");
  report = receivables();
  EXPECT_EQ(amounts(report.rows[0]),
            (Amounts{"900.00", "0.00", "600.00", "0.00", "0.00", "300.00"}));
}

TEST_F(Aging, CreditNotesSettleTheOldestOpenAmountsFirst) {
  invoice(InvoiceRow{.total = "500.00", .due_date = "2026-04-25"});
  invoice(InvoiceRow{.total = "200.00", .due_date = "2025-12-01"});
  invoice(InvoiceRow{.total = "-250.00", .due_date = "2026-03-30"});
  customer("c-full", "Alt Client");
  invoice(InvoiceRow{.total = "100.00", .contact = "c-full"});
  invoice(InvoiceRow{.total = "-100.00", .contact = "c-full"});
  const auto report = receivables();
  ASSERT_EQ(report.rows.size(), 1u);  // the fully offset customer has no row
  EXPECT_EQ(amounts(report.rows[0]), (Amounts{"450.00", "450.00", "0.00", "0.00", "0.00", "0.00"}));
}

// The invoices are read in the order of their ids ("inv-1" < "inv-10" < "inv-2"), the
// report follows the order of issue: the credit issued first is used first, partners of
// the same name keep the order of their first open invoice, and of two foreign invoices
// without a rate the one issued first is named.
TEST_F(Aging, CreditsPartnersAndErrorsFollowTheOrderOfIssue) {
  invoice(InvoiceRow{.total = "100.00", .issue_date = "2025-11-01", .due_date = "2025-11-01"});
  // Issued last, read first: it takes what the earlier credit leaves, and keeps the rest.
  invoice(InvoiceRow{.total = "-50.00", .issue_date = "2026-03-20", .due_date = "2026-04-10"});
  invoice(InvoiceRow{.total = "-80.00", .issue_date = "2026-03-01", .due_date = "2026-03-15"});
  customer("c-late", "Gemeni SRL", "RO2");
  customer("c-early", "Gemeni SRL", "RO1");
  invoice(InvoiceRow{.total = "20.00", .issue_date = "2026-01-05", .contact = "c-early"});
  for (int i = 0; i < 6; ++i) invoice(InvoiceRow{.total = "0.00"});
  invoice(InvoiceRow{.total = "10.00", .issue_date = "2026-02-01", .contact = "c-late"});
  const auto report = receivables();
  ASSERT_EQ(report.rows.size(), 3u);
  EXPECT_EQ(amounts(*row(report, "Client Mare SRL")),
            (Amounts{"-30.00", "-30.00", "0.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(report.rows[1].partner_cui, "RO1");
  EXPECT_EQ(report.rows[2].partner_cui, "RO2");

  invoice(InvoiceRow{.total = "5.00", .issue_date = "2026-03-02", .currency = "EUR"});
  invoice(InvoiceRow{.total = "5.00", .issue_date = "2026-03-01", .currency = "USD"});
  try {
    receivables();
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("FACT-0013"), std::string::npos) << e.what();
  }
}

TEST_F(Aging, PayablesLeaveOutRejectedInvoicesAndUseTheSuppliersTerm) {
  supplier(" ro 123 ", 30);
  received("100.00", "RO123", "2026-02-15");  // due 2026-03-17: 14 days
  received("200.00", "123", "2026-01-01");    // due 2026-01-31: 59 days
  received("999.00", "RO123", "2026-01-01", "REJECTED");
  received("50.00", "RO555", "2026-03-31");  // no contact: due on its issue date
  received("70.00", "RO555", "2026-03-30");
  const auto report = payables();
  ASSERT_EQ(report.rows.size(), 3u);
  std::map<std::string, Amounts> by_cui;
  for (const auto& r : report.rows) by_cui[r.partner_cui] = amounts(r);
  EXPECT_EQ(by_cui["RO123"], (Amounts{"100.00", "0.00", "100.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(by_cui["123"], (Amounts{"200.00", "0.00", "0.00", "200.00", "0.00", "0.00"}));
  EXPECT_EQ(by_cui["RO555"], (Amounts{"120.00", "50.00", "70.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(report.totals.total_outstanding, "420.00");
}

// Payables are valued in lei at each invoice's rate (a currency written "ron" is lei); one
// in a foreign currency without a rate stops the report, named by its issuer and number.
TEST_F(Aging, PayablesTakeEachInvoicesRate) {
  const std::string eur = received("10.00", "RO123", "2026-03-31");
  const std::string ron = received("7.50", "RO123", "2026-03-30");
  db.exec("UPDATE received_invoices SET currency = 'EUR', exchange_rate = 4.9735 WHERE id = '" +
          eur + "'");
  db.exec("UPDATE received_invoices SET currency = 'ron' WHERE id = '" + ron + "'");
  EXPECT_EQ(amounts(payables().totals),
            (Amounts{"57.24", "49.74", "7.50", "0.00", "0.00", "0.00"}));
  const std::string bare = received("3.00", "RO555", "2026-03-31", "NEW", kA, "Fără Curs SRL");
  db.exec("UPDATE received_invoices SET currency = 'USD', number = 'R-7' WHERE id = '" + bare +
          "'");
  try {
    payables();
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("Documentul Fără Curs SRL R-7 este în USD"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(Aging, HugeTermsDoNotBreakTheRun) {
  supplier("RO777", 2'000'000'000);
  received("10.00", "RO777");
  EXPECT_EQ(payables().rows.at(0).current, "10.00");
}

TEST_F(Aging, RowsSortByNameByteByByte) {
  for (const char* name : {"beta", "Ștefan SRL", "Alpha", "Zeta"}) {
    customer(name, name);
    invoice(InvoiceRow{.total = "1.00", .contact = name});
  }
  std::vector<std::string> names;
  for (const auto& r : receivables().rows) names.push_back(r.partner_name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zeta", "beta", "Ștefan SRL"}));
}

// Each invoice's stored settlement follows every write, and reading only the invoices open
// on the day gives the report that working out every invoice from its payments gives, on
// days before, between and after the payments, with amounts the sum in bani cannot take.
TEST_F(Aging, StoredSettlementsFollowEveryWriteAndGiveTheFullReport) {
  const std::string a = invoice("1000.00");
  const std::string b = invoice("300.50");
  const std::string c = invoice(InvoiceRow{.total = "200.00", .status = "STORNED"});
  const std::string odd = invoice("100.5");  // not a plain two-decimal text
  const std::string advance = invoice("100.00");
  const std::string final_one = invoice(InvoiceRow{.total = "238.00", .issue_date = "2026-02-01"});
  stored_payment(a, "400.00", "2026-01-15");
  stored_payment(a, "600.00", "2026-03-10T12:00:00");
  stored_payment(b, "300.50");
  stored_payment(b, "-300.50", "2026-03-05");  // a refund reopens it
  stored_payment(c, "200.00");
  stored_payment(odd, "100.333", "2026-01-11");
  stored_payment(advance, "100.00", "2026-01-05");
  const auto report_lines = [&](const std::string& as_of) {
    std::vector<Amounts> out;
    const auto report = receivables(as_of);
    for (const auto& r : report.rows) out.push_back(amounts(r));
    out.push_back(amounts(report.totals));
    return out;
  };
  const auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT * FROM aging_receivable_rows EXCEPT "
                    "SELECT * FROM aging_receivables)"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT * FROM aging_receivables EXCEPT "
                    "SELECT * FROM aging_receivable_rows)"),
              0);
    const char* days[] = {"2026-01-09", "2026-01-20", "2026-03-05",
                          "2026-03-09", "2026-03-10", "2026-12-31"};
    std::vector<std::vector<Amounts>> quick;
    for (const char* day : days) quick.push_back(report_lines(day));
    db.exec("UPDATE aging_receivables SET settled_from = '~', paid_bani = NULL");
    for (std::size_t i = 0; i < std::size(days); ++i) {
      EXPECT_EQ(report_lines(days[i]), quick[i]) << days[i];
    }
    db.exec(
        "DELETE FROM aging_receivables; "
        "INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows");
  };
  check("as written");
  EXPECT_EQ(text("SELECT settled_from FROM aging_receivables WHERE invoice_id = '" + a + "'"),
            "2026-03-10");
  EXPECT_EQ(text("SELECT settled_from FROM aging_receivables WHERE invoice_id = '" + odd + "'"),
            "~");

  db.exec(
      fmt::format("INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
                  "advance_invoice_id, advance_base, advance_vat, advance_vat_rate) VALUES "
                  "('adv-1', 'co-a', '{}', '{}', '100.00', '19.00', '19')",
                  final_one, advance));
  stored_payment(final_one, "119.00", "2026-02-10");
  check("an advance settled on a final invoice");
  EXPECT_EQ(
      text("SELECT settled_from FROM aging_receivables WHERE invoice_id = '" + final_one + "'"),
      "2026-02-10");

  db.exec("UPDATE payments SET paid_at = '2026-04-01' WHERE amount = '600.00'");
  db.exec("UPDATE payments SET invoice_id = '" + b + "' WHERE amount = '200.00'");
  db.exec("DELETE FROM advance_invoice_settlements");
  check("payments moved in time, to another invoice, and an advance taken back");

  db.exec("UPDATE invoices SET status = 'REJECTED' WHERE id = '" + c + "'");
  db.exec("UPDATE invoices SET total_amount = '1200.00' WHERE id = '" + a + "'");
  db.exec("DELETE FROM payments WHERE amount = '400.00'");
  db.exec("DELETE FROM invoices WHERE id = '" + odd + "'");
  check("invoices rejected, changed and deleted, a payment deleted");
  EXPECT_EQ(count("SELECT COUNT(*) FROM aging_receivables WHERE invoice_id IN ('" + c + "', '" +
                  odd + "')"),
            0);

  // A status changed alone keeps the row but for it; with an amount, or into the statuses
  // aged from one that is not, the row is written again.
  db.exec("UPDATE invoices SET status = 'STORNED' WHERE id = '" + a + "'");
  db.exec("UPDATE invoices SET status = 'SUBMITTED', total_amount = '300.00' WHERE id = '" + b +
          "'");
  db.exec("UPDATE invoices SET status = 'QUEUED' WHERE id = '" + c + "'");
  check("statuses changed alone, with an amount, and back into those aged");
  EXPECT_EQ(
      text("SELECT status || ' ' || settled_from FROM aging_receivables WHERE invoice_id = '" + a +
           "'"),
      "STORNED ~");
  EXPECT_EQ(text("SELECT status FROM aging_receivables WHERE invoice_id = '" + c + "'"), "QUEUED");
}

TEST_F(Aging, UnreadableStoredTotalsAreErrors) {
  invoice("unsprezece");
  try {
    receivables();
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Database);
  }
}

// A sale of 1,000 EUR and a purchase of 500 EUR, both at 4.9700, revalued at November's end
// (the 30th, a Monday) at 4.9800 and half paid in December at 4.9900: on each day the
// ageing's lei are what 4111 and 401 hold, the revaluation counted from the day of its note.
TEST(AgingOfForeignInvoices, FollowsTheLatestRevaluationAsTheLedgerDoes) {
  testing::LedgerDb db;
  db.invoice("inv1", "F1", "2026-11-10", "VALIDATED", "EUR", "4.97");
  db.line("inv1", "Z", "0", "1000.00", "0.00");
  db.exec("UPDATE invoices SET subtotal_amount = '1000.00', total_amount = '1000.00'");
  db.received("r1", "FA", "1", "2026-11-12", "RO9000001", "EUR", "4.97", "'500.00'");
  db.received_line("r1", "Z", "0", "500.00", "0.00");
  db.exec("UPDATE received_invoices SET total_amount = '500.00'");
  db::generate_gl_journal(*db.pool, "c1", "2026-11-01", "2026-11-30");
  db::compute_fx_revaluation(*db.pool, "c1", "2026-11", [](std::string_view, std::string_view) {
    return *util::Decimal::parse("4.98");
  });
  db.payment("p1", "inv1", "500.00", "2026-12-10", "transfer", "4.99");
  db.exec(
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method, exchange_rate) VALUES ('rp1', 'r1', 'c1', '250.00', '2026-12-11', "
      "'transfer', 4.99)");
  db::generate_gl_journal(*db.pool, "c1", "2026-12-01", "2026-12-31");

  const auto ledger = [&](const std::string& account, const std::string& as_of) {
    for (const auto& row : db::load_account_balances(*db.pool, "c1", "2026-01-01", as_of).rows)
      if (row.account_code == account)
        return (*util::Decimal::parse(row.closing_debit) -
                *util::Decimal::parse(row.closing_credit))
            .abs()
            .to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
    return std::string("0.00");
  };
  struct Case {
    const char *as_of, *receivable, *payable;
  };
  for (const auto& c : {
           Case{"2026-11-27", "4970.00", "2485.00"},  // before the note: the issue rate
           Case{"2026-11-30", "4980.00", "2490.00"},  // 1,000 and 500 × 4.98
           Case{"2026-12-15", "2490.00", "1245.00"},  // 500 and 250 left × 4.98
       }) {
    const auto receivable =
        db::compute_aging_totals(*db.pool, "c1", c.as_of, AgingDirection::Receivable);
    const auto payable = db::compute_aging_totals(*db.pool, "c1", c.as_of, AgingDirection::Payable);
    EXPECT_EQ(receivable.total_outstanding, c.receivable) << c.as_of;
    EXPECT_EQ(payable.total_outstanding, c.payable) << c.as_of;
    EXPECT_EQ(ledger("4111", c.as_of), c.receivable) << c.as_of;
    EXPECT_EQ(ledger("401", c.as_of), c.payable) << c.as_of;
  }
  // The report's partner row says the same as its totals.
  const auto report =
      db::compute_aging_buckets(*db.pool, "c1", "2026-12-15", AgingDirection::Receivable);
  ASSERT_EQ(report.rows.size(), 1u);
  EXPECT_EQ(report.rows[0].total_outstanding, "2490.00");
}

}  // namespace
}  // namespace tovanel
