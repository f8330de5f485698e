#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace tovanel::testing {
namespace {

class CloseCommands : public CommandFixture {
 protected:
  CloseCommands() {
    login_as("u7", "maria", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, tax_regime) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ', 'profit');"
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES "
        "('j1', 'c1', 'NC', 'MANUAL', 'n1', '2025-03-10', 'MANUAL', 'n1');"
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
        "('e1', 'j1', 1, '4111', '11900.00', '0.00'), ('e2', 'j1', 2, '707', '0.00', "
        "'10000.00'), ('e3', 'j1', 3, '4427', '0.00', '1900.00')");
    db.recount_day_totals();
  }
  const util::Json march = {
      {"companyId", "c1"}, {"periodFrom", "2025-03-01"}, {"periodTo", "2025-03-31"}};
};

TEST_F(CloseCommands, RepliesCarryTheirKeysInOrder) {
  auto keys = [](const util::Json& j) {
    std::string out;
    for (auto it = j.begin(); it != j.end(); ++it) out += it.key() + " ";
    return out;
  };
  const auto pnl = call("profit_and_loss", march);
  EXPECT_EQ(keys(pnl),
            "periodFrom periodTo taxRegime revenueLines expenseLines operatingRevenue "
            "cifraAfaceri financialRevenue totalRevenue operatingExpense financialExpense "
            "totalExpense grossResult incomeTax incomeTaxEstimated netResult closingEntries "
            "incomeTaxDue ");
  EXPECT_EQ(pnl["taxRegime"], "profit");
  EXPECT_EQ(pnl["incomeTax"], "1600.00");
  EXPECT_EQ(pnl["revenueLines"][0].dump(), R"({"code":"707","name":"707","amount":"10000.00"})");
  EXPECT_EQ(pnl["closingEntries"][0].dump(),
            R"({"debitAccount":"707","creditAccount":"121","amount":"10000.00"})");

  const auto rec = call("reconcile_gl", march);
  EXPECT_EQ(keys(rec),
            "balanced totalDebit totalCredit vatCollectedGl vatCollectedD300 vatDeductibleGl "
            "vatDeductibleD300 discrepancies rows ");
  EXPECT_EQ(rec["discrepancies"][0],
            "TVA colectată pe livrări (R9–R11, R16): GL 1.900,00 ≠ D300 0,00");
  EXPECT_EQ(
      rec["rows"][0].dump(),
      R"({"key":"sales","d300Row":"R9–R11, R16","gl":"1900.00","d300":"0.00","documents":[]})");

  EXPECT_EQ(call("close_vat_period", march).dump(),
            R"({"collected":"1900.00","deductible":"0.00","netVat":"1900.00","dePlata":"1900.00",)"
            R"("deRecuperat":"0.00","entryDate":"2025-03-31","posted":true})");
  EXPECT_EQ(call("post_income_tax", march).dump(),
            R"({"taxRegime":"profit","expenseAccount":"691","payableAccount":"4411",)"
            R"("amount":"1600.00","estimated":true,"posted":true,"entryDate":"2025-03-31"})");
  EXPECT_EQ(call("close_period", march).dump(),
            R"({"totalRevenue":"10000.00","totalExpense":"1600.00","result":"8400.00",)"
            R"("entriesCount":4,"posted":true,"entryDate":"2025-03-31"})");
  EXPECT_EQ(call("post_annual_close", {{"companyId", "c1"}, {"year", 2025}}).dump(),
            R"({"year":2025,"result121":"8400.00","kind":"profit","posted":true,)"
            R"("entryDate":"2026-01-01"})");
  const auto bs = call("bilant", march);
  EXPECT_EQ(bs["totalAssets"], "11900.00");
  // The year's result is 121's balance once closed; 117, carried in 2026, is not yet in.
  EXPECT_EQ(bs["equity"], "0.00");
  EXPECT_EQ(bs["currentResult"], "8400.00");
  EXPECT_EQ(bs["balanced"], true);
}

// Before its tax is posted a month shows the tax the button books: the year's so far less
// what is booked, not 16 % of the month's own result.
TEST_F(CloseCommands, TheTaxShownBeforePostingIsTheYearsDue) {
  EXPECT_EQ(call("post_income_tax", march)["amount"], "1600.00");
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, source_type, source_id) VALUES "
      "('j2', 'c1', 'NC', 'MANUAL', 'n2', '2025-04-10', 'MANUAL', 'n2'),"
      "('j3', 'c1', 'NC', 'MANUAL', 'n3', '2025-05-10', 'MANUAL', 'n3');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('e4', 'j2', 1, '628', '2000.00', '0.00'), ('e5', 'j2', 2, '401', '0.00', '2000.00'),"
      "('e6', 'j3', 1, '4111', '5000.00', '0.00'), ('e7', 'j3', 2, '704', '0.00', '5000.00')");
  db.recount_day_totals();
  const auto month = [](const char* from, const char* to) {
    return util::Json{{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
  };
  // April's loss: (10,000 - 2,000) x 16 % = 1,280 is less than March's 1,600, so nothing.
  const auto april = call("profit_and_loss", month("2025-04-01", "2025-04-30"));
  EXPECT_EQ(april["incomeTax"].get<std::string>() + " " + april["incomeTaxDue"].get<std::string>(),
            "0.00 0.00");
  // May: 13,000 x 16 % = 2,080 less 1,600 is 480, where the month alone would give 800.
  const auto may = call("profit_and_loss", month("2025-05-01", "2025-05-31"));
  EXPECT_EQ(may["incomeTax"].get<std::string>() + " " + may["incomeTaxDue"].get<std::string>(),
            "800.00 480.00");
  EXPECT_EQ(call("post_income_tax", month("2025-05-01", "2025-05-31"))["amount"], "480.00");
}

// By month, each month is the account read for it alone; a reversed range is refused.
TEST_F(CloseCommands, ProfitAndLossByMonthIsEachMonthsOwnAccount) {
  util::Json spring = {{"companyId", "c1"},
                       {"periodFrom", "2025-02-01"},
                       {"periodTo", "2025-04-30"},
                       {"byMonth", true}};
  const auto months = call("profit_and_loss", spring)["months"];
  ASSERT_EQ(months.size(), 3u);
  for (const auto& [i, month] : {std::pair{0, "2025-02"}, {1, "2025-03"}, {2, "2025-04"}}) {
    util::Json alone = call("profit_and_loss", {{"companyId", "c1"},
                                                {"periodFrom", months[i]["periodFrom"]},
                                                {"periodTo", months[i]["periodTo"]}});
    alone["month"] = month;
    EXPECT_EQ(months[i], alone) << month;
  }
  EXPECT_EQ(months[1]["periodTo"], "2025-03-31");
  EXPECT_EQ(months[1]["totalRevenue"], "10000.00");
  EXPECT_EQ(months[2]["totalRevenue"], "0.00");
  spring["periodTo"] = "2025-01-31";
  EXPECT_NE(refusal("profit_and_loss", spring), "");
}

TEST_F(CloseCommands, ReadersMayReadOnlyAccountantsClose) {
  login_as("u8", "ion", "viewer");
  call("profit_and_loss", march);
  call("bilant", march);
  for (const char* writer : {"close_period", "close_vat_period", "post_income_tax"})
    EXPECT_NE(refusal(writer, march), "") << writer;
  EXPECT_NE(refusal("post_annual_close", {{"companyId", "c1"}, {"year", 2025}}), "");
}

}  // namespace
}  // namespace tovanel::testing
