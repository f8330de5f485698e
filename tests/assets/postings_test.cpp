#include <gtest/gtest.h>

#include "support/assets_fixture.hpp"

namespace tovanel::testing {
namespace {

using util::Decimal;

Decimal postings_dec(const char* text) { return *Decimal::parse(text); }

class DepreciationRun : public AssetsFixture {};

TEST_F(DepreciationRun, ChargesTheMonthOfItsStartAndPostsOneLinePairPerAccount) {
  create(asset("A", "2131", "36000", 36, "liniara", "2025-01-15"));
  create(asset("B", "2141", "16500", 60, "degresiva", "2024-12-10"));
  create(asset("C", "2133", "1200", 12, "liniara", "2025-01-31"));
  create(asset("D", "2131", "1200", 12, "liniara", "2025-01-01"));
  db.exec("UPDATE fixed_assets SET depreciation_method = 'Liniara' WHERE asset_code = 'D'");
  const auto r = run("2025-03-01", "2025-03-31");
  ASSERT_EQ(3u, r["states"].size());
  EXPECT_EQ("A", r["states"][0]["assetCode"]);
  EXPECT_EQ("1000.00", r["states"][0]["monthlyCharge"]);
  EXPECT_EQ("2000.00", r["states"][0]["accumulated"]);
  EXPECT_EQ("34000.00", r["states"][0]["bookValue"]);
  EXPECT_EQ("2813", r["states"][0]["amortAcct"]);
  EXPECT_EQ("412.50", r["states"][1]["monthlyCharge"]);
  EXPECT_EQ("1237.50", r["states"][1]["accumulated"]);
  EXPECT_EQ("15262.50", r["states"][1]["bookValue"]);
  EXPECT_EQ("2814", r["states"][1]["amortAcct"]);
  EXPECT_EQ("100.00", r["states"][2]["monthlyCharge"]);
  EXPECT_EQ("1512.50", r["totalAmount"]);
  EXPECT_EQ(true, r["posted"]);
  EXPECT_EQ("2025-03-31", r["entryDate"]);
  EXPECT_EQ(
      "2025-03-01_2025-03-31|2025-03-31|1:6811:1100.00:0.00;2:2813:0.00:1100.00;"
      "3:6811:412.50:0.00;4:2814:0.00:412.50;",
      notes("DEPREC"));
}

TEST_F(DepreciationRun, AMonthKeepsOneNoteWhateverTheDatePairAndARepeatGivesTheSame) {
  create(asset("A", "2131", "36000", 36, "liniara", "2025-01-15"));
  run("2025-03-01", "2025-03-15");
  run("2025-03-01", "2025-03-31");
  run("2025-03-01", "2025-03-31");
  EXPECT_EQ("2025-03-01_2025-03-31|2025-03-31|1:6811:1000.00:0.00;2:2813:0.00:1000.00;",
            notes("DEPREC"));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM asset_depreciation WHERE period = '2025-03'"));
  // A month with nothing left to charge drops its rows and its note.
  db.exec("UPDATE fixed_assets SET start_up_date = '2025-06-01'");
  const auto r = run("2025-03-01", "2025-03-31");
  EXPECT_EQ("0", r["totalAmount"]);
  EXPECT_EQ(false, r["posted"]);
  EXPECT_EQ("", notes("DEPREC"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM asset_depreciation"));
}

TEST_F(DepreciationRun, BadDatesAndLockedMonthsWriteNothing) {
  create(asset("A", "2131", "36000", 36, "liniara", "2025-01-15"));
  run("2025-03-01", "2025-03-31");
  lock("2025-04");
  const auto args = [](const char* from, const char* to) {
    return util::Json{{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}};
  };
  EXPECT_EQ(
      "Validation: Date invalide: Data de început a perioadei este invalidă — folosiți AAAA-LL-ZZ.",
      refusal("run_depreciation", args("2025-3-1", "2025-03-31")));
  EXPECT_EQ(
      "Validation: Date invalide: Data de început a perioadei este invalidă — folosiți AAAA-LL-ZZ.",
      refusal("run_depreciation", args("2025-02-30", "2025-03-31")));
  EXPECT_EQ(
      "Validation: Date invalide: Data de sfârșit a perioadei este invalidă — folosiți AAAA-LL-ZZ.",
      refusal("run_depreciation", args("2025-03-01", "2025-03-32")));
  EXPECT_EQ(
      "Validation: Date invalide: Perioada aprilie 2025 este blocată (blocare manuală) — "
      "amortizarea "
      "nu poate fi "
      "repostată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("run_depreciation", args("2025-03-01", "2025-04-30")));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM asset_depreciation"));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'DEPREC'"));
  login_as("u8", "ion", "operator");
  EXPECT_NE("", refusal("run_depreciation", args("2025-03-01", "2025-03-31")));
}

class AssetLifecycle : public AssetsFixture {
 protected:
  util::Json revalue(const std::string& id, const char* value, const char* date) {
    return call(
        "revalue_fixed_asset",
        {{"companyId", "c1"}, {"assetId", id}, {"fairValue", value}, {"revaluationDate", date}});
  }
};

TEST_F(AssetLifecycle, RevaluedUpThenDownThenDisposedLeavesNothingOnItsAccounts) {
  post_purchase("2131", "12000");
  const std::string id = create(asset("MF1", "2131", "12000", 30, "liniara", "2024-12-15"));
  run_months(2025, 1, 12);  // 400.00 a month
  const auto up = revalue(id, "9000", "2025-12-31");
  EXPECT_EQ("4800.00", up["revaluation"]["priorAccumulated"]);
  EXPECT_EQ("7200.00", up["revaluation"]["priorNetValue"]);
  EXPECT_EQ("1800.00", up["reserveMovement"]);
  EXPECT_EQ("0.00", up["income7558"]);
  EXPECT_EQ("0.00", up["expense655"]);
  const std::string up_id = up["revaluation"]["id"];
  EXPECT_EQ(up_id +
                "|2025-12-31|1:2813:4800.00:0.00;2:2131:0.00:4800.00;3:2131:1800.00:0.00;"
                "4:105:0.00:1800.00;",
            notes("ASSET_REVAL"));

  // The same call again answers the stored row; another value for the date is refused
  // before anything is posted.
  EXPECT_EQ(up_id, revalue(id, "9000.00", "2025-12-31")["revaluation"]["id"]);
  EXPECT_EQ(
      "Validation: Date invalide: Mijlocul fix are deja o reevaluare la data 2025-12-31 (valoare "
      "justă 9000.00) "
      "— o altă valoare justă pentru aceeași dată nu poate fi înregistrată.",
      refusal("revalue_fixed_asset", {{"companyId", "c1"},
                                      {"assetId", id},
                                      {"fairValue", "9500"},
                                      {"revaluationDate", "2025-12-31"}}));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'ASSET_REVAL'"));

  run_months(2026, 1, 6);  // the fair value over the 18 months left: 500.00 a month
  const auto down = revalue(id, "5000", "2026-06-30");
  EXPECT_EQ("9000.00", down["revaluation"]["priorCost"]);
  EXPECT_EQ("3000.00", down["revaluation"]["priorAccumulated"]);
  EXPECT_EQ("-1000.00", down["revaluation"]["surplusOrDeficit"]);
  EXPECT_EQ("-1000.00", down["reserveMovement"]);
  EXPECT_EQ("0.00", down["expense655"]);

  // July and August are charged; a September run made before the disposal is taken out.
  run_months(2026, 7, 3);
  call("dispose_asset", {{"companyId", "c1"}, {"assetId", id}, {"disposalDate", "2026-09-15"}});
  EXPECT_EQ("CEDARE", [&] {
    auto conn = db.pool->acquire();
    auto st = conn->prepare("SELECT journal_id FROM gl_journal WHERE source_type = 'DISPOSAL'");
    st.step();
    return st.text(0);
  }());
  EXPECT_EQ(id + "|2026-09-15|1:2813:833.34:0.00;2:6583:4166.66:0.00;3:2131:0.00:5000.00;",
            notes("DISPOSAL"));
  EXPECT_EQ(Decimal(), balance("2131"));
  EXPECT_EQ(Decimal(), balance("2813"));
  EXPECT_EQ(Decimal(), balance("105"));
  EXPECT_EQ(postings_dec("-800"), balance("1175"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM asset_depreciation WHERE period >= '2026-09'"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'DEPREC' AND "
                     "source_id LIKE '2026-09%'"));

  // Runs and a second disposal after it change nothing.
  run_months(2026, 9, 2);
  call("dispose_asset", {{"companyId", "c1"}, {"assetId", id}, {"disposalDate", "2026-09-15"}});
  EXPECT_EQ(Decimal(), balance("2813"));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'DISPOSAL'"));
  const auto a = call("list_fixed_assets", {{"companyId", "c1"}})[0];
  EXPECT_EQ("2026-09-15", a["disposalDate"]);
  EXPECT_EQ(false, a["active"]);
  EXPECT_EQ(2u, call("list_asset_revaluations", {{"companyId", "c1"}, {"assetId", id}}).size());
}

TEST_F(AssetLifecycle, SplitsOfDeficitsAndSurplusesAcrossReserveIncomeAndExpense) {
  const std::string id = create(asset("MF1", "2131", "1000", 100, "liniara", "2025-06-30"));
  // No register row and no earlier revaluation: the theoretical depreciation (none yet).
  const auto first = revalue(id, "700.999", "2025-06-30");
  EXPECT_EQ("700.99", first["revaluation"]["fairValue"]);
  EXPECT_EQ("0.00", first["reserveMovement"]);
  EXPECT_EQ("299.00", first["expense655"]);  // a first decrease has no reserve to use
  const auto second = revalue(id, "1100", "2025-07-31");
  // From the stored 700.99: 399.01 up, of which the uncovered loss is income.
  EXPECT_EQ("299.00", second["income7558"]);
  EXPECT_EQ("100.01", second["reserveMovement"]);
  const auto third = revalue(id, "900", "2025-08-31");
  EXPECT_EQ("-100.01", third["reserveMovement"]);
  EXPECT_EQ("99.99", third["expense655"]);
  EXPECT_EQ("Validation: Date invalide: Valoarea justă nu poate fi negativă.",
            refusal("revalue_fixed_asset", {{"companyId", "c1"},
                                            {"assetId", id},
                                            {"fairValue", "-1"},
                                            {"revaluationDate", "2025-09-30"}}));
  lock("2025-10");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada octombrie 2025 este blocată (blocare manuală) — "
      "reevaluarea "
      "mijlocului "
      "fix nu poate fi postată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("revalue_fixed_asset", {{"companyId", "c1"},
                                      {"assetId", id},
                                      {"fairValue", "800"},
                                      {"revaluationDate", "2025-10-31"}}));
  EXPECT_EQ(3, count("SELECT COUNT(*) FROM asset_revaluations"));
  EXPECT_EQ(
      "Validation: Date invalide: Perioada octombrie 2025 este blocată (blocare manuală) — "
      "casarea/cedarea "
      "mijlocului fix nu poate fi postată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("dispose_asset",
              {{"companyId", "c1"}, {"assetId", id}, {"disposalDate", "2025-10-15"}}));
  EXPECT_EQ("Validation: Date invalide: Data scoaterii din uz este invalidă — folosiți AAAA-LL-ZZ.",
            refusal("dispose_asset",
                    {{"companyId", "c1"}, {"assetId", id}, {"disposalDate", "2025-7-15"}}));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'DISPOSAL'"));
}

TEST_F(AssetLifecycle, FiscalScheduleDifferencesSumToZero) {
  auto in = asset("MF1", "2131", "10000", 60, "liniara", "2025-01-10");
  in["fiscalMethod"] = "degresiva";
  const std::string id = create(in);
  const auto rows = call("get_asset_fiscal_schedule", {{"companyId", "c1"}, {"assetId", id}});
  ASSERT_EQ(5u, rows.size());
  const char* fiscal[] = {"3000.00", "2100.00", "1633.33", "1633.33", "1633.34"};
  const char* diff[] = {"1000.00", "100.00", "-366.67", "-366.67", "-366.66"};
  Decimal sum;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(i + 1, rows[i]["year"]);
    EXPECT_EQ(fiscal[i], rows[i]["fiscalAmount"]);
    EXPECT_EQ("2000.00", rows[i]["bookAmount"]);
    EXPECT_EQ(diff[i], rows[i]["tempDiff"]);
    sum += postings_dec(rows[i]["tempDiff"].get<std::string>().c_str());
  }
  EXPECT_EQ(Decimal(), sum);
  // Every amount carries two decimals, the accelerated first year's half included.
  auto fast = asset("MF4", "2131", "12000", 60, "liniara", "2025-01-10");
  fast["fiscalMethod"] = "accelerata";
  const auto accelerated =
      call("get_asset_fiscal_schedule", {{"companyId", "c1"}, {"assetId", create(fast)}});
  ASSERT_EQ(5u, accelerated.size());
  EXPECT_EQ("6000.00", accelerated[0]["fiscalAmount"]);
  EXPECT_EQ("2400.00", accelerated[0]["bookAmount"]);
  EXPECT_EQ("3600.00", accelerated[0]["tempDiff"]);
  const std::string short_life =
      create(asset("MF2", "2131", "1000", 12, "degresiva", "2025-01-10"));
  EXPECT_EQ("Validation: Date invalide: Metoda degresivă nu se aplică pentru DNU < 2 ani.",
            refusal("get_asset_fiscal_schedule", {{"companyId", "c1"}, {"assetId", short_life}}));
  const std::string free = create(asset("MF3", "2131", "0", 12, "liniara", "2025-01-10"));
  EXPECT_TRUE(call("get_asset_fiscal_schedule", {{"companyId", "c1"}, {"assetId", free}}).empty());
}

}  // namespace
}  // namespace tovanel::testing
