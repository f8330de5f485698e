#include <gtest/gtest.h>

#include "commands/companies/companies.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/revenue_base.hpp"
#include "support/migrated_db.hpp"

namespace tovanel {
namespace {

using util::Decimal;

Decimal dec(const char* text) { return *Decimal::parse(text); }

db::Company company(std::string regime, bool cash_vat) {
  db::Company c;
  c.tax_regime = std::move(regime);
  c.cash_vat = cash_vat;
  return c;
}

TEST(TurnoverCeilings, MicroLevelsAroundTheCeiling) {
  struct Case {
    const char* turnover;
    std::int64_t pct;
    const char* level;
  };
  // eurRon 5: ceiling 500000 lei; the percentage rounds half to even.
  const Case cases[] = {
      {"392500", 78, "ok"},           {"397500", 80, "approaching"},  {"400000", 80, "approaching"},
      {"500000", 100, "approaching"}, {"500000.01", 100, "exceeded"}, {"0", 0, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turnover);
    const auto s = tax_regime_levels(company("micro", false), dec(c.turnover), 5.0, "2026-06-01");
    EXPECT_EQ(s.ceiling_ron, "500000");
    EXPECT_EQ(s.pct, c.pct);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.note.has_value(), std::string(c.level) != "ok");
    EXPECT_EQ(s.cash_vat_level, "na");
    EXPECT_FALSE(s.cash_vat_note.has_value());
  }
}

TEST(TurnoverCeilings, CashVatLevelsAndTheCeilingOfTheDay) {
  struct Case {
    const char* turnover;
    const char* level;
  };
  const Case cases[] = {{"3999999.99", "ok"},
                        {"4000000", "approaching"},
                        {"5000000", "approaching"},
                        {"5000000.01", "exceeded"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turnover);
    const auto s =
        tax_regime_levels(company("profit", true), dec(c.turnover), 4.9775, "2026-12-31");
    EXPECT_EQ(s.cash_vat_plafon_ron, "5000000.00");
    EXPECT_EQ(s.cash_vat_level, c.level);
    EXPECT_EQ(s.level, "na");
    EXPECT_EQ(s.pct, 0);
    EXPECT_FALSE(s.note.has_value());
    EXPECT_EQ(s.ceiling_ron, "497750.0000");
    if (std::string(c.level) != "ok") {
      EXPECT_NE(s.cash_vat_note->find("de 5.000.000 lei"), std::string::npos) << *s.cash_vat_note;
    }
  }
  const auto later = tax_regime_levels(company("micro", true), dec("4400000"), 5.0, "2027-01-01");
  EXPECT_EQ(later.cash_vat_plafon_ron, "5500000.00");
  EXPECT_EQ(later.cash_vat_level, "approaching");
  EXPECT_NE(later.cash_vat_note->find("5.500.000"), std::string::npos);
}

TEST(TurnoverCeilings, ZeroOrNegativeRateIsNoError) {
  for (double rate : {0.0, -3.0}) {
    const auto with_turnover =
        tax_regime_levels(company("micro", false), dec("0.01"), rate, "2026-01-01");
    EXPECT_EQ(with_turnover.ceiling_ron, "0");
    EXPECT_EQ(with_turnover.pct, 0);
    EXPECT_EQ(with_turnover.level, "exceeded");
    EXPECT_EQ(tax_regime_levels(company("micro", false), Decimal(), rate, "2026-01-01").level,
              "ok");
  }
}

TEST(TurnoverCeilings, ARateFarAboveAnyRealOneIsRefused) {
  for (double rate : {1e308, 1000.01, 1e30}) {
    try {
      tax_regime_levels(company("micro", false), dec("1"), rate, "2026-01-01");
      ADD_FAILURE() << rate << " was accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
      EXPECT_EQ(e.text(), "Cursul EUR/RON este în afara intervalului acceptat.");
    }
  }
  EXPECT_EQ(tax_regime_levels(company("micro", false), dec("1"), 1000.0, "2026-01-01").ceiling_ron,
            "100000000");
}

TEST(TurnoverCeilings, VatRegistrationLevels) {
  struct Case {
    const char* turnover;
    std::int64_t pct;
    const char* level;
  };
  const Case cases[] = {{"314024.99", 79, "none"},
                        {"314025", 80, "approaching"},  // 79.5 rounds away from zero
                        {"394999.99", 100, "approaching"},
                        {"395000", 100, "exceeded"},
                        {"0", 0, "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turnover);
    const auto s = vat_registration_levels(dec(c.turnover));
    EXPECT_TRUE(s.applicable);
    EXPECT_EQ(s.plafon_ron, "395000");
    EXPECT_EQ(s.pct, c.pct);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.ytd_turnover_ron, c.turnover);
  }
}

TEST(TurnoverCeilings, RevenueBaseLeavesOutFinancialAndStockAccounts) {
  std::vector<std::pair<std::string, Decimal>> rows = {
      {"704", dec("1000.50")}, {"711", dec("500")}, {"722", dec("1")}, {"741", dec("2")},
      {"7584", dec("3")},      {"765", dec("4")},   {"786", dec("5")}, {"7588", dec("10")},
      {"758", dec("20")},      {"609", dec("100")}, {"7", dec("1")},
  };
  // 1000.50 + 10 + 20 + 1, and 100 of discounts received added.
  EXPECT_EQ(db::revenue_base_from_accounts(rows).to_string(), "1131.50");
  EXPECT_EQ(db::revenue_base_from_accounts({{"704", dec("-5")}}).to_string(), "0");
}

class LedgerTurnover : public ::testing::Test {
 protected:
  void SetUp() override {
    db::CompanyFields f;
    f.legal_name = "Firma";
    f.address = "a";
    f.city = "c";
    f.county = "CJ";
    db::insert_company(*db.pool, "co", "19", f, 1);
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, legal_name) VALUES ('k', 'co', "
        "'CLIENT', 'Client')");
  }
  void note(const std::string& id, const std::string& date, const std::string& source,
            const std::string& account, const std::string& debit, const std::string& credit) {
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, "
        "source_type, source_id) VALUES ('" +
        id + "', 'co', 'j', 't', 'x', '" + date + "', '" + source + "', '" + id + "')");
    db.exec(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES ('" +
        id + "-e', '" + id + "', 1, '" + account + "', '" + debit + "', '" + credit + "')");
    db.recount_day_totals();
  }
  void invoice(const std::string& id, const std::string& date, const std::string& status,
               const std::string& net, const std::string& rate,
               const std::string& storno_of = "NULL") {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, "
        "subtotal_amount, vat_amount, total_amount, status, exchange_rate, storno_of_invoice_id) "
        "VALUES ('" +
        id + "', 'co', 'k', 'F', (SELECT COUNT(*) + 1 FROM invoices), '" + id + "', '" + date +
        "', '" + date + "', '" + net + "', '0', '" + net + "', '" + status + "', " + rate + ", " +
        storno_of + ")");
  }
  testing::MigratedDb db;
};

TEST_F(LedgerTurnover, YearBoundsAndClosingNotes) {
  note("n1", "2025-12-31", "INVOICE", "704", "0", "1000.10");
  note("n2", "2026-01-01", "INVOICE", "704", "0", "999");  // next year
  note("n3", "2025-12-31", "PNL_CLOSE", "704", "1000.10", "0");
  note("n4", "2025-06-30", "INVOICE", "609", "0", "0.10");
  note("n5", "2025-06-30", "INVOICE", "765", "0", "50");
  // 1000.10 + 0.10 of 609; the year's end adds the 50 of exchange gains, which a range that
  // ends before it leaves out.
  EXPECT_EQ(db::sum_revenue_by_account(*db.pool, "co", "2025-01-01", "2025-12-31")->to_string(),
            "1050.20");
  EXPECT_EQ(db::sum_revenue_by_account(*db.pool, "co", "2025-01-01", "2025-12-30")->to_string(),
            "0.10");
}

TEST_F(LedgerTurnover, OnlyDiscountsMeansNoLedgerAnswer) {
  note("n1", "2025-03-01", "INVOICE", "609", "0", "10");
  EXPECT_FALSE(db::sum_revenue_by_account(*db.pool, "co", "2025-01-01", "2025-12-31").has_value());
  note("n2", "2025-03-02", "INVOICE", "704", "500", "0");
  EXPECT_EQ(db::sum_revenue_by_account(*db.pool, "co", "2025-01-01", "2025-12-31")->to_string(),
            "0");
}

TEST_F(LedgerTurnover, InvoiceSumsConvertCurrencyAndTreatStornoBySum) {
  invoice("i1", "2025-02-01", "VALIDATED", "100.10", "NULL");
  invoice("i2", "2025-02-02", "VALIDATED", "10", "4.9775");  // 49.775 lei
  invoice("i3", "2025-02-03", "STORNED", "1000", "NULL");
  invoice("i4", "2025-02-04", "VALIDATED", "-1000", "NULL", "'i3'");
  invoice("i5", "2025-02-05", "DRAFT", "7", "NULL");
  invoice("i6", "2026-01-01", "VALIDATED", "7", "NULL");
  const double without =
      db::sum_invoice_turnover(*db.pool, "co", "2025-01-01", "2025-12-31", false);
  const double with = db::sum_invoice_turnover(*db.pool, "co", "2025-01-01", "2025-12-31", true);
  EXPECT_EQ(
      db::decimal_from_sum(without).round_dp(2, util::RoundingMode::HalfAwayFromZero).to_string(),
      "149.88");
  EXPECT_EQ(
      db::decimal_from_sum(with).round_dp(2, util::RoundingMode::HalfAwayFromZero).to_string(),
      "149.88");
}

}  // namespace
}  // namespace tovanel
