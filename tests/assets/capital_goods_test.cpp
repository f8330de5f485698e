#include "db/assets/capital_goods.hpp"

#include <gtest/gtest.h>

#include "db/adjustments/provisions.hpp"
#include "db/pool/migrate.hpp"
#include "support/assets_fixture.hpp"

namespace tovanel::testing {
namespace {

using util::Decimal;

TEST(CapitalGoodAdjustment, ExactPercentsAndTheLawsExamples) {
  struct Case {
    const char* vat;
    std::int64_t years;
    double initial;
    double next;
    const char* expected;
  };
  const Case cases[] = {
      {"1000.00", 5, 100, 50, "-100.00"},
      {"1000.00", 20, 100, 33.33, "-33.34"},
      {"1234.56", 5, 100, 0, "-246.91"},
      {"1000.00", 20, 100, 99.99, "-0.01"},
      // 50 → 50.01 is 0.01 points: 0.005 rounds up, where a float difference rounds down.
      {"1000.00", 20, 50, 50.01, "0.01"},
      {"1000.00", 5, 50, 50, "0"},
      {"1000.00", 0, 100, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(*Decimal::parse(c.expected),
              db::compute_capital_good_adjustment(*Decimal::parse(c.vat), c.years,
                                                  db::percent_decimal(c.initial),
                                                  db::percent_decimal(c.next)))
        << c.initial << " -> " << c.next;
  EXPECT_EQ("2024-02-29", db::last_day_of_period("2024-02"));
  EXPECT_EQ("2025-12-31", db::last_day_of_period("2025-12"));
}

TEST(CapitalGoodUpgrade, StoredGoodsKeepTheVatTheyDeducted) {
  TempDir dir;
  auto pool = db::Pool::open(dir.path() / "data.db");
  std::vector<db::Migration> before;
  for (const auto& m : db::embedded_migrations())
    if (m.version < 1080) before.push_back(m);
  db::run_migrations(*pool, before);
  pool->acquire()->exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('c1', '14399840', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ');"
      "INSERT INTO capital_goods (id, company_id, description, kind, acquisition_date, "
      "base_value, vat_deducted, adjustment_years, initial_deduction_pct) VALUES "
      "('half', 'c1', 'Utilaj', 'movable', '2024-06-10', '200000.00', '19000.00', 5, 50),"
      "('whole', 'c1', 'Hală', 'immovable', '2024-06-10', '1000000.00', '1234.57', 20, 100),"
      "('none', 'c1', 'Teren', 'immovable', '2024-06-10', '5000.00', '950.00', 20, 0)");
  db::run_migrations(*pool, db::embedded_migrations());
  std::string got;
  for (const char* id : {"half", "whole", "none"})
    got += db::fetch_capital_good(*pool, id, "c1").purchase_vat + " ";
  EXPECT_EQ("38000.00 1234.57 950.00 ", got);
}

class CapitalGoods : public AssetsFixture {
 protected:
  util::Json good(util::Json patch = util::Json::object()) {
    util::Json in{{"companyId", "c1"},        {"description", " Hală "},
                  {"kind", "movable"},        {"acquisitionDate", "2024-06-10"},
                  {"baseValue", " 99.5 "},    {"purchaseVat", "1000"},
                  {"initialDeductionPct", 50}};
    in.update(patch);
    return in;
  }
  util::Json record(const std::string& id, int year, double pct, const char* period) {
    return {{"input",
             {{"companyId", "c1"},
              {"capitalGoodId", id},
              {"year", year},
              {"newDeductionPct", pct},
              {"period", period}}}};
  }
};

TEST_F(CapitalGoods, CreationChecksInOrderAndStoresTwoDecimals) {
  struct Case {
    util::Json patch;
    const char* expected;
  };
  const Case cases[] = {
      {{{"description", "  "}}, "Validation: Date invalide: Descrierea este obligatorie."},
      {{{"kind", "Movable"}},
       "Validation: Date invalide: Tipul trebuie 'movable' (5 ani) sau 'immovable' (20 ani)."},
      {{{"kind", " movable"}},
       "Validation: Date invalide: Tipul trebuie 'movable' (5 ani) sau 'immovable' (20 ani)."},
      {{{"acquisitionDate", "2024-1-15"}},
       "Validation: Date invalide: Data achiziției trebuie în format AAAA-LL-ZZ."},
      {{{"acquisitionDate", "2024-13-45"}},
       "Validation: Date invalide: Data achiziției trebuie în format AAAA-LL-ZZ."},
      {{{"initialDeductionPct", 100.5}},
       "Validation: Date invalide: Procentul inițial de deducere trebuie între 0 și 100."},
      {{{"baseValue", "1.000,50"}}, "Validation: Date invalide: Valoarea de bază este invalidă."},
      {{{"baseValue", "1e6"}}, "Validation: Date invalide: Valoarea de bază este invalidă."},
      {{{"purchaseVat", "x"}}, "Validation: Date invalide: TVA totală a achiziției este invalidă."},
      {{{"purchaseVat", "-1"}}, "Validation: Date invalide: Valorile nu pot fi negative."},
      {{{"purchaseVat", nullptr}, {"vatDeducted", "x"}},
       "Validation: Date invalide: TVA dedusă este invalidă."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, refusal("create_capital_good", {{"input", good(c.patch)}})) << c.patch;
  EXPECT_TRUE(call("list_capital_goods", {{"companyId", "c1"}}).empty());

  const auto g = call("create_capital_good",
                      {{"input", good({{"kind", "immovable"}, {"baseValue", "12.345"}})}});
  EXPECT_EQ("Hală", g["description"]);
  EXPECT_EQ(20, g["adjustmentYears"]);
  EXPECT_EQ("12.34", g["baseValue"]);
  EXPECT_EQ("1000.00", g["purchaseVat"]);
  EXPECT_EQ("500.00", g["vatDeducted"]);  // the 50 % first deducted
  EXPECT_EQ("active", g["status"]);
}

// The adjustment is a fifth of the purchase's whole VAT times the change of the share, also
// for a good first deducted in part: a machine of 38,000 VAT deducted at 50 % and used 75 %
// in year 3 gains 38,000 / 5 x 25 % = 1,900. Given the VAT deducted alone, the whole is
// worked back from the share; a good stored before keeps its meaning across the upgrade.
TEST_F(CapitalGoods, TheAdjustmentIsOnThePurchasesWholeVat) {
  const std::string whole =
      call("create_capital_good", {{"input", good({{"purchaseVat", "38000"}})}})["id"];
  EXPECT_EQ("1900.00", call("record_capital_good_adjustment",
                            record(whole, 3, 75, "2026-12"))["adjustmentAmount"]);
  util::Json deducted_only = good({{"vatDeducted", "19000"}});
  deducted_only.erase("purchaseVat");
  const auto legacy = call("create_capital_good", {{"input", deducted_only}});
  EXPECT_EQ("38000.00", legacy["purchaseVat"]);
  // 50 % to 80 % of 50,000 over five years: +3,000.
  const std::string hall =
      call("create_capital_good", {{"input", good({{"purchaseVat", "50000"}})}})["id"];
  EXPECT_EQ("3000.00", call("record_capital_good_adjustment",
                            record(hall, 2, 80, "2026-12"))["adjustmentAmount"]);
}

TEST_F(CapitalGoods, AYearRecordedAgainReplacesItsNoteAndAtZeroRemovesIt) {
  const std::string id = call("create_capital_good", {{"input", good()}})["id"];
  const auto first = call("record_capital_good_adjustment", record(id, 2, 0, "2025-03"));
  EXPECT_EQ("-100.00", first["adjustmentAmount"]);
  EXPECT_EQ(true, first["posted"]);
  const std::string row = first["id"];
  EXPECT_EQ(row + "|2025-03-31|1:635:100.00:0.00;2:4426:0.00:100.00;", notes("CAPGOOD_ADJ"));

  const auto again = call("record_capital_good_adjustment", record(id, 2, 100, "2025-04"));
  EXPECT_EQ(row, again["id"]);
  EXPECT_EQ("100.00", again["adjustmentAmount"]);
  EXPECT_EQ(row + "|2025-04-30|1:4426:100.00:0.00;2:635:0.00:100.00;", notes("CAPGOOD_ADJ"));

  const auto zero = call("record_capital_good_adjustment", record(id, 2, 50, "2025-04"));
  EXPECT_EQ("0.00", zero["adjustmentAmount"]);
  EXPECT_EQ(false, zero["posted"]);
  EXPECT_EQ("", notes("CAPGOOD_ADJ"));

  // A refused posting leaves the year as it was.
  call("record_capital_good_adjustment", record(id, 3, 0, "2025-05"));
  lock("2025-06");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada iunie 2025 este blocată (blocare manuală) — nota "
      "contabilă nu poate fi "
      "postată. Deblocați perioada pentru a înregistra o corecție.",
      refusal("record_capital_good_adjustment", record(id, 3, 100, "2025-06")));
  const auto rows =
      call("list_capital_good_adjustments", {{"capitalGoodId", id}, {"companyId", "c1"}});
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("-100.00", rows[1]["adjustmentAmount"]);
  EXPECT_EQ("2025-05", rows[1]["period"]);

  EXPECT_EQ(
      "Validation: Date invalide: Anul ajustării trebuie între 1 și 5 (perioada de ajustare).",
      refusal("record_capital_good_adjustment", record(id, 6, 0, "2025-05")));
  EXPECT_EQ("Validation: Date invalide: Perioada trebuie în format AAAA-LL.",
            refusal("record_capital_good_adjustment", record(id, 1, 0, "2025-13")));
  EXPECT_EQ(
      "NotFound",
      refusal("record_capital_good_adjustment", record("nope", 1, 0, "2025-05")).substr(0, 8));
}

TEST_F(CapitalGoods, PeriodSumsRoundToWholeLeiAndDeletionTakesTheNotes) {
  const std::string a =
      call("create_capital_good",
           {{"input", good({{"kind", "immovable"}, {"initialDeductionPct", 100}})}})["id"];
  call("record_capital_good_adjustment", record(a, 1, 33.33, "2025-03"));
  call("record_capital_good_adjustment", record(a, 2, 33.33, "2025-03"));
  call("record_capital_good_adjustment", record(a, 3, 90, "2025-04"));  // -5.00
  call("record_capital_good_adjustment", record(a, 4, 100, "2024-12"));
  EXPECT_EQ(-67,
            call("capital_good_period_adjustment", {{"companyId", "c1"}, {"period", "2025-03"}}));
  EXPECT_EQ(-72, db::sum_capital_good_adjustments(*db.pool, "c1", "2025-01", "2025-04"));
  EXPECT_EQ(0,
            call("capital_good_period_adjustment", {{"companyId", "c1"}, {"period", "2025-05"}}));

  lock("2025-04");
  EXPECT_EQ(
      "Validation: Date invalide: Perioada aprilie 2025 este blocată (blocare manuală) — bunul de "
      "capital nu poate "
      "fi șters. Deblocați perioada pentru a înregistra o corecție.",
      refusal("delete_capital_good", {{"id", a}, {"companyId", "c1"}}));
  db.exec("DELETE FROM period_locks");
  call("delete_capital_good", {{"id", a}, {"companyId", "c1"}});
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM capital_good_adjustments"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM gl_journal WHERE source_type = 'CAPGOOD_ADJ'"));
  EXPECT_EQ("NotFound",
            refusal("delete_capital_good", {{"id", a}, {"companyId", "c1"}}).substr(0, 8));
}

}  // namespace
}  // namespace tovanel::testing
