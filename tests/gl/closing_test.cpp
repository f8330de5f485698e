#include "db/gl/closing.hpp"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "gl/support/raw_note.hpp"
#include "gl/support/refusal.hpp"
#include "support/ledger_db.hpp"

namespace tovanel::db {
namespace {

Decimal closing_d(const std::string& text) { return *Decimal::parse(text); }

using tovanel::testing::refusal;

class Closing : public ::testing::Test {
 protected:
  tovanel::testing::LedgerDb db;

  // A hand-written note: "account debit credit" per line.
  void note(const std::string& id, const std::string& date, std::vector<std::string> lines,
            const std::string& company = "c1") {
    std::vector<GlNoteLine> in;
    for (const auto& l : lines) {
      std::istringstream s(l);
      std::string account, debit, credit;
      s >> account >> debit >> credit;
      in.push_back({account, closing_d(debit), closing_d(credit)});
    }
    GlNote n;
    n.company_id = company;
    n.journal_id = "NC";
    n.journal_type = n.source_type = "MANUAL";
    n.source_id = id;
    n.transaction_date = date;
    n.description = "Nota " + id;
    post_gl_note(*db.pool, n, in);
  }

  // The journal lines of one source type, as LedgerDb::journal writes them.
  std::string notes_of(const std::string& type) {
    std::istringstream all(db.journal());
    std::string line, out;
    while (std::getline(all, line))
      if (line.rfind(type + " ", 0) == 0) out += line + "\n";
    return out;
  }

  void lock(const std::string& month) {
    insert_period_lock(*db.pool, "c1", month, "manual", std::nullopt, std::nullopt);
  }

  void regime(const std::string& r) {
    db.exec("UPDATE companies SET tax_regime = '" + r + "' WHERE id = 'c1'");
  }
};

TEST_F(Closing, ProfitAndLossClassifiesAccountsAndEstimatesTheTax) {
  note("s1", "2025-02-10", {"4111 10000.00 0", "707 0 10000.00", "607 4000.00 0", "371 0 4000.00"});
  struct Case {
    const char* regime;
    const char* gross;
    const char* tax;
    const char* net;
  };
  for (const Case c : {Case{"profit", "6000.00", "960.00", "5040.00"},
                       Case{"micro", "6000.00", "100.00", "5900.00"},
                       Case{"Micro", "6000.00", "960.00", "5040.00"},
                       Case{"micro ", "6000.00", "960.00", "5040.00"}}) {
    SCOPED_TRACE(c.regime);
    const auto p = compute_income_tax(*db.pool, "c1", c.regime, "2025-01-01", "2025-12-31");
    EXPECT_EQ(p.gross_result, c.gross);
    EXPECT_EQ(p.income_tax, c.tax);
    EXPECT_TRUE(p.income_tax_estimated);
    EXPECT_EQ(p.net_result, c.net);
    ASSERT_EQ(p.closing_entries.size(), 2u);
    EXPECT_EQ(p.closing_entries[0].debit_account + " " + p.closing_entries[0].credit_account + " " +
                  p.closing_entries[0].amount,
              "121 607 4000.00");
    EXPECT_EQ(p.closing_entries[1].debit_account + " " + p.closing_entries[1].credit_account + " " +
                  p.closing_entries[1].amount,
              "707 121 10000.00");
  }
}

TEST_F(Closing, ProfitAndLossTotalsByAccountKind) {
  // Financial revenue 766/786/781, financial expense 665/686, operating 6861/681; turnover
  // from 70x and 7411 (709 with its debit balance), not 741 or 758; a booked 691 is the tax.
  note("a", "2025-03-01",
       {"5121 1000.00 0", "766 0 10.00", "786 0 20.00", "781 0 30.00", "704 0 500.00",
        "7411 0 100.00", "741 0 40.00", "758 0 50.00", "709 5.00 0", "121 0 255.00"});
  note("b", "2025-03-02",
       {"665 1.00 0", "686 2.00 0", "6861 3.00 0", "681 4.00 0", "628 0 50.00", "691 700.00 0",
        "401 0 660.00"});
  const auto p = compute_income_tax(*db.pool, "c1", "profit", "2025-03-01", "2025-03-31");
  EXPECT_EQ(p.financial_revenue, "60.00");
  EXPECT_EQ(p.operating_revenue, "685.00");
  EXPECT_EQ(p.cifra_afaceri, "595.00");
  EXPECT_EQ(p.financial_expense, "3.00");
  EXPECT_EQ(p.operating_expense, "-43.00");
  EXPECT_EQ(p.gross_result, "785.00");
  EXPECT_EQ(p.income_tax, "700.00");
  EXPECT_FALSE(p.income_tax_estimated);
  EXPECT_EQ(p.net_result, "85.00");
  for (const auto& l : p.expense_lines) EXPECT_NE(l.code, "691");
  EXPECT_EQ(p.expense_lines.front().code, "628");
  EXPECT_EQ(p.expense_lines.front().amount, "-50.00");
  EXPECT_EQ(p.closing_entries.front().debit_account, "121");
  EXPECT_EQ(p.closing_entries.front().amount, "-50.00");

  const auto empty = compute_income_tax(*db.pool, "c1", "micro", "2026-01-01", "2026-12-31");
  EXPECT_TRUE(empty.revenue_lines.empty());
  EXPECT_EQ(empty.total_revenue, "0.00");
  EXPECT_EQ(empty.income_tax, "0.00");
  EXPECT_TRUE(empty.income_tax_estimated);
}

TEST_F(Closing, MicroTaxOnANegativeRevenueIsZero) {
  // More discounts granted than sales: no refund is owed, so no negative tax.
  note("r", "2025-04-01", {"709 500.00 0", "4111 0 500.00"});
  EXPECT_EQ(compute_income_tax(*db.pool, "c1", "micro", "2025-04-01", "2025-04-30").income_tax,
            "0.00");
  const auto r = post_income_tax(*db.pool, "c1", "2025-04-01", "2025-04-30", std::nullopt);
  EXPECT_EQ(r.amount, "0.00");
  EXPECT_FALSE(r.posted);
  EXPECT_EQ(notes_of("TAX_CLOSE"), "");
}

TEST_F(Closing, PeriodCloseBringsClassesSixAndSevenIntoTheResult) {
  note("v", "2025-02-10", {"4111 1000.00 0", "704 0 1000.00"});
  note("c", "2025-03-05", {"628 300.00 0", "6022 100.00 0", "401 0 400.00"});
  tovanel::testing::raw_note(db, "t", "2025-03-06", {"6588 0.004 0", "401 0 0.004"});
  const auto r = close_period(*db.pool, "c1", "2025-01-01", "2025-03-31");
  EXPECT_EQ(r.total_revenue, "1000.00");
  EXPECT_EQ(r.total_expense, "400.00");
  EXPECT_EQ(r.result, "600.00");
  EXPECT_EQ(r.entries_count, 5u);
  EXPECT_TRUE(r.posted);
  EXPECT_EQ(r.entry_date, "2025-03-31");
  const std::string expected =
      "PNL_CLOSE 2025-01-01_2025-03-31 2025-03-31 DIVERSE #1 6022 0.00 100.00\n"
      "PNL_CLOSE 2025-01-01_2025-03-31 2025-03-31 DIVERSE #2 628 0.00 300.00\n"
      "PNL_CLOSE 2025-01-01_2025-03-31 2025-03-31 DIVERSE #3 704 1000.00 0.00\n"
      "PNL_CLOSE 2025-01-01_2025-03-31 2025-03-31 DIVERSE #4 121 0.00 1000.00\n"
      "PNL_CLOSE 2025-01-01_2025-03-31 2025-03-31 DIVERSE #5 121 400.00 0.00\n";
  EXPECT_EQ(notes_of("PNL_CLOSE"), expected);
  EXPECT_EQ(db.text("SELECT transaction_id || ' | ' || description || ' | ' || journal_type "
                    "FROM gl_journal WHERE source_type = 'PNL_CLOSE'"),
            "INCHID-2025-03-31 | Închidere conturi 6/7 → 121 (2025-01-01 … 2025-03-31) | "
            "PNL_CLOSE");

  // Its own note is left out of the balances, so a rerun posts the same note again.
  close_period(*db.pool, "c1", "2025-01-01", "2025-03-31");
  EXPECT_EQ(notes_of("PNL_CLOSE"), expected);
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'PNL_CLOSE'"), "1");
}

TEST_F(Closing, PeriodCloseSidesByBalanceAndClearsAnEmptyRange) {
  note("x", "2025-05-10", {"709 80.00 0", "609 0 30.00", "4111 0 50.00"});
  const auto r = close_period(*db.pool, "c1", "2025-05-01", "2025-05-31");
  EXPECT_EQ(r.total_revenue, "30.00");  // 609 with a credit balance is debited
  EXPECT_EQ(r.total_expense, "80.00");  // 709 with a debit balance is credited
  EXPECT_EQ(r.result, "-50.00");
  EXPECT_EQ(notes_of("PNL_CLOSE"),
            "PNL_CLOSE 2025-05-01_2025-05-31 2025-05-31 DIVERSE #1 609 30.00 0.00\n"
            "PNL_CLOSE 2025-05-01_2025-05-31 2025-05-31 DIVERSE #2 709 0.00 80.00\n"
            "PNL_CLOSE 2025-05-01_2025-05-31 2025-05-31 DIVERSE #3 121 0.00 30.00\n"
            "PNL_CLOSE 2025-05-01_2025-05-31 2025-05-31 DIVERSE #4 121 80.00 0.00\n");
  // Summed from the day totals too, its own note stays out: a rerun gives the same result.
  EXPECT_EQ(close_period(*db.pool, "c1", "2025-05-01", "2025-05-31").result, "-50.00");
  EXPECT_EQ(compute_income_tax(*db.pool, "c1", "profit", "2025-05-01", "2025-05-31").gross_result,
            "-50.00");
  // The movements go away: the rerun removes the earlier note and posts none.
  db.exec("DELETE FROM gl_journal WHERE source_id = 'x'");
  const auto again = close_period(*db.pool, "c1", "2025-05-01", "2025-05-31");
  EXPECT_FALSE(again.posted);
  EXPECT_EQ(again.entries_count, 0u);
  EXPECT_EQ(again.result, "0.00");
  EXPECT_EQ(notes_of("PNL_CLOSE"), "");
}

TEST_F(Closing, RangeClosingsRefuseLockedMonthsAndOverlappingRanges) {
  note("v", "2025-01-10", {"4111 1190.00 0", "704 0 1000.00", "4427 0 190.00"});
  close_period(*db.pool, "c1", "2025-01-01", "2025-01-31");
  close_vat_period(*db.pool, "c1", "2025-01-01", "2025-01-31");
  post_income_tax(*db.pool, "c1", "2025-01-01", "2025-01-31", std::nullopt);
  const std::string before = db.journal();
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* expected;
  };
  const Case cases[] = {
      {"close of the quarter after January",
       [&] { close_period(*db.pool, "c1", "2025-01-01", "2025-03-31"); },
       "Validation: Intervalul 2025-01-01 … 2025-03-31 se suprapune cu închiderea de perioadă "
       "deja înregistrată pentru 2025-01-01 … 2025-01-31"},
      {"VAT close sharing one day",
       [&] { close_vat_period(*db.pool, "c1", "2025-01-31", "2025-02-28"); },
       "Validation: Intervalul 2025-01-31 … 2025-02-28 se suprapune cu regularizarea TVA"},
      {"tax of a range holding January",
       [&] { post_income_tax(*db.pool, "c1", "2024-12-01", "2025-02-28", std::nullopt); },
       "Validation: Intervalul 2024-12-01 … 2025-02-28 se suprapune cu nota de impozit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c.run).rfind(c.expected, 0), 0u) << refusal(c.run);
  }
  EXPECT_EQ(db.journal(), before);
  // Ranges side by side, and the same range again, are accepted.
  EXPECT_EQ(refusal([&] { close_period(*db.pool, "c1", "2025-02-01", "2025-02-28"); }), "accepted");
  EXPECT_EQ(refusal([&] { close_period(*db.pool, "c1", "2025-01-01", "2025-01-31"); }), "accepted");

  lock("2025-03");
  const std::string locked = "Validation: Perioada martie 2025 este blocată (blocare manuală) — ";
  EXPECT_EQ(refusal([&] { close_period(*db.pool, "c1", "2025-03-01", "2025-04-30"); }),
            locked +
                "închiderea de perioadă nu poate fi repostată. Deblocați perioada pentru a "
                "înregistra o corecție.");
  EXPECT_EQ(refusal([&] { close_vat_period(*db.pool, "c1", "2025-03-01", "2025-04-30"); }),
            locked + "închiderea TVA ar modifica cifrele declarate. Deblocați perioada.");
  EXPECT_EQ(
      refusal([&] { post_income_tax(*db.pool, "c1", "2025-03-01", "2025-04-30", std::nullopt); }),
      locked +
          "impozitul pe venit/profit nu poate fi repostat. Deblocați perioada pentru a "
          "înregistra o corecție.");
}

TEST_F(Closing, IncomeTaxPostingByRegimeOrGivenAmount) {
  note("s", "2025-06-10", {"4111 123456.78 0", "704 0 123456.78"});
  note("e", "2025-06-11", {"628 113456.78 0", "401 0 113456.78"});  // gross 10000.00
  struct Case {
    const char* regime;
    std::optional<std::string> amount;
    const char* expected;  // accounts, amount, estimated, posted
  };
  const Case cases[] = {
      {"profit", std::nullopt, "691 4411 1600.00 est posted"},
      {"micro", std::nullopt, "698 4418 1234.57 est posted"},
      {"Micro", std::nullopt, "691 4411 1600.00 est posted"},
      {"micro", "1234.565", "698 4418 1234.57 given posted"},
      {"profit", "1.6e3", "691 4411 1600.00 given posted"},
      {"profit", "", "691 4411 1600.00 est posted"},
      {"profit", "abc", "691 4411 1600.00 est posted"},
      {"profit", "-5", "691 4411 0.00 given none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.regime) + " " + c.amount.value_or("<none>"));
    regime(c.regime);
    const auto r = post_income_tax(*db.pool, "c1", "2025-06-01", "2025-06-30", c.amount);
    EXPECT_EQ(r.tax_regime, c.regime);
    EXPECT_EQ(r.expense_account + " " + r.payable_account + " " + r.amount + " " +
                  (r.estimated ? "est" : "given") + " " + (r.posted ? "posted" : "none"),
              c.expected);
    const std::string lines = notes_of("TAX_CLOSE");
    if (r.posted)
      EXPECT_EQ(lines, "TAX_CLOSE 2025-06-01_2025-06-30 2025-06-30 DIVERSE #1 " +
                           r.expense_account + " " + r.amount + " 0.00\n" +
                           "TAX_CLOSE 2025-06-01_2025-06-30 2025-06-30 DIVERSE #2 " +
                           r.payable_account + " 0.00 " + r.amount + "\n");
    else
      EXPECT_EQ(lines, "");
  }
  regime("micro");
  post_income_tax(*db.pool, "c1", "2025-06-01", "2025-06-30", std::nullopt);
  EXPECT_EQ(db.text("SELECT transaction_id || ' | ' || description FROM gl_journal WHERE "
                    "source_type = 'TAX_CLOSE'"),
            "IMPOZIT-2025-06-30 | Impozit pe venit 2025-06-01 … 2025-06-30");
  // The tax note itself does not change the next computation, and the close takes it in.
  EXPECT_EQ(post_income_tax(*db.pool, "c1", "2025-06-01", "2025-06-30", std::nullopt).amount,
            "1234.57");
  const auto closed = close_period(*db.pool, "c1", "2025-06-01", "2025-06-30");
  EXPECT_EQ(closed.total_expense, "114691.35");

  regime("profit");
  note("loss", "2025-07-01", {"628 500.00 0", "401 0 500.00"});
  post_income_tax(*db.pool, "c1", "2025-07-01", "2025-07-31", "100");
  // A loss-making month owes the year's tax to its end, (10,000 - 500) x 16 %, less the profit
  // tax booked before it (none: June's was the micro-company's).
  const auto loss = post_income_tax(*db.pool, "c1", "2025-07-01", "2025-07-31", std::nullopt);
  EXPECT_EQ(loss.amount, "1520.00");
  // The year's loss owes nothing and takes away the month's note.
  note("loss2", "2025-07-02", {"628 10000.00 0", "401 0 10000.00"});
  EXPECT_FALSE(post_income_tax(*db.pool, "c1", "2025-07-01", "2025-07-31", std::nullopt).posted);
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM gl_journal WHERE source_id = '2025-07-01_2025-07-31'"),
            "0");
  EXPECT_EQ(refusal([&] {
              post_income_tax(*db.pool, "nope", "2025-07-01", "2025-07-31", {});
            }).rfind("NotFound", 0),
            0u);
}

TEST_F(Closing, AnnualCloseCarriesTheResultTo117) {
  note("p24", "2024-12-31", {"704 15000.00 0", "121 0 15000.00"});
  post_annual_close(*db.pool, "c1", 2024);  // dated 2025-01-01, left out of 2025
  note("p25", "2025-12-31", {"704 2000.00 0", "121 0 2000.00"});
  note("l25", "2025-12-31", {"121 4500.50 0", "628 0 4500.50"});
  const auto loss = post_annual_close(*db.pool, "c1", 2025);
  EXPECT_EQ(loss.year, 2025);
  EXPECT_EQ(loss.result121, "-2500.50");
  EXPECT_EQ(loss.kind, "loss");
  EXPECT_TRUE(loss.posted);
  EXPECT_EQ(loss.entry_date, "2026-01-01");
  EXPECT_EQ(notes_of("ANNUAL_CLOSE"),
            "ANNUAL_CLOSE 2024 2025-01-01 DIVERSE #1 121 15000.00 0.00\n"
            "ANNUAL_CLOSE 2024 2025-01-01 DIVERSE #2 117 0.00 15000.00\n"
            "ANNUAL_CLOSE 2025 2026-01-01 DIVERSE #1 117 2500.50 0.00\n"
            "ANNUAL_CLOSE 2025 2026-01-01 DIVERSE #2 121 0.00 2500.50\n");
  EXPECT_EQ(db.text("SELECT transaction_id || ' | ' || description FROM gl_journal WHERE "
                    "source_id = '2025' AND source_type = 'ANNUAL_CLOSE'"),
            "REPORTAT-2025 | Închidere anuală 121 → 117 (rezultat 2025)");

  db.exec("DELETE FROM gl_journal WHERE source_id IN ('p25', 'l25')");
  const auto zero = post_annual_close(*db.pool, "c1", 2025);
  EXPECT_EQ(zero.kind, "zero");
  EXPECT_EQ(zero.result121, "0.00");
  EXPECT_FALSE(zero.posted);
  EXPECT_EQ(db.text("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'ANNUAL_CLOSE'"), "1");

  lock("2026-01");
  EXPECT_EQ(refusal([&] { post_annual_close(*db.pool, "c1", 2025); }),
            "Validation: Perioada ianuarie 2026 este blocată (blocare manuală) — închiderea anuală "
            "2025 nu poate fi (re)postată. Deblocați perioada pentru a continua.");
  lock("2025-07");
  EXPECT_EQ(refusal([&] { post_annual_close(*db.pool, "c1", 2025); }),
            "Validation: Perioada iulie 2025 este blocată (blocare manuală) — închiderea anuală nu "
            "poate fi repostată. Deblocați perioada pentru a înregistra o corecție.");
}

TEST_F(Closing, VatCloseSettlesCollectedAgainstDeductible) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // one note in March
    const char* result;              // collected deductible net dePlata deRecuperat posted
    const char* journal;             // account debit credit per line
  };
  const Case cases[] = {
      {"payable",
       {"4111 1000.00 0", "4427 0 1000.00", "4426 400.00 0", "401 0 400.00"},
       "1000.00 400.00 600.00 600.00 0.00 posted",
       "4427 1000.00 0.00|4426 0.00 400.00|4423 0.00 600.00|"},
      {"recoverable",
       {"4111 300.00 0", "4427 0 300.00", "4426 500.00 0", "401 0 500.00"},
       "300.00 500.00 -200.00 0.00 200.00 posted",
       "4427 300.00 0.00|4426 0.00 500.00|4424 200.00 0.00|"},
      {"equal",
       {"4111 70.00 0", "4427 0 70.00", "4426 70.00 0", "401 0 70.00"},
       "70.00 70.00 0.00 0.00 0.00 posted",
       "4427 70.00 0.00|4426 0.00 70.00|"},
      {"only deductible",
       {"4426 50.00 0", "401 0 50.00"},
       "0.00 50.00 -50.00 0.00 50.00 posted",
       "4426 0.00 50.00|4424 50.00 0.00|"},
      {"collected negative",
       {"4427 20.00 0", "4111 0 20.00"},
       "-20.00 0.00 -20.00 0.00 20.00 posted",
       "4427 0.00 20.00|4424 20.00 0.00|"},
      {"midpoint away from zero",
       {"4111 10.005 0", "4427 0 10.005"},
       "10.01 0.00 10.01 10.01 0.00 posted",
       "4427 10.01 0.00|4423 0.00 10.01|"},
      {"nothing", {}, "0.00 0.00 0.00 0.00 0.00 none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec("DELETE FROM gl_journal");
    if (!c.lines.empty()) tovanel::testing::raw_note(db, "m", "2025-03-15", c.lines);
    // A settlement of an earlier run is left out of the sums of the next.
    for (int run = 0; run < 2; ++run) {
      const auto r = close_vat_period(*db.pool, "c1", "2025-03-01", "2025-03-31");
      EXPECT_EQ(r.collected + " " + r.deductible + " " + r.net_vat + " " + r.de_plata + " " +
                    r.de_recuperat + " " + (r.posted ? "posted" : "none"),
                c.result);
      EXPECT_EQ(r.entry_date, "2025-03-31");
    }
    std::string lines;
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.account_code, e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = "
        "e.journal_pk WHERE j.source_type = 'VAT_CLOSE' AND j.source_id = "
        "'2025-03-01_2025-03-31' ORDER BY e.record_id");
    while (st.step()) lines += st.text(0) + " " + st.text(1) + " " + st.text(2) + "|";
    EXPECT_EQ(lines, c.journal);
  }
  note("m2", "2025-03-15", {"4111 100.00 0", "4427 0 100.00"});
  close_vat_period(*db.pool, "c1", "2025-03-01", "2025-03-31");
  EXPECT_EQ(db.text("SELECT transaction_id || ' | ' || description || ' | ' || journal_id FROM "
                    "gl_journal WHERE source_type = 'VAT_CLOSE'"),
            "REGTVA-2025-03-31 | Regularizare TVA 2025-03-01 … 2025-03-31 | DIVERSE");
  // The sums come to nothing now: the earlier note goes and none is written.
  db.exec("DELETE FROM gl_journal WHERE source_id = 'm2'");
  EXPECT_FALSE(close_vat_period(*db.pool, "c1", "2025-03-01", "2025-03-31").posted);
  EXPECT_EQ(notes_of("VAT_CLOSE"), "");
  // A later start than end is accepted and finds nothing.
  EXPECT_FALSE(close_vat_period(*db.pool, "c1", "2025-04-30", "2025-04-01").posted);
  EXPECT_EQ(refusal([&] { close_vat_period(*db.pool, "c1", "2024-02-30", "2024-03-31"); }),
            "Validation: Data de început invalidă: '2024-02-30' — folosiți o dată calendaristică "
            "reală (AAAA-LL-ZZ).");
  EXPECT_EQ(refusal([&] { close_vat_period(*db.pool, "c1", "2024-03-01", "2024-03"); }),
            "Validation: Data de sfârșit invalidă: '2024-03' — folosiți o dată calendaristică "
            "reală (AAAA-LL-ZZ).");
}

}  // namespace
}  // namespace tovanel::db
