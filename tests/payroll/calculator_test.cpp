#include "domain/payroll/calculator.hpp"

#include <gtest/gtest.h>

#include "domain/payroll/rates.hpp"
#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using domain::calculator_text;
using domain::PayrollRates;
using util::Decimal;
using util::Json;

Decimal calculator_d(const char* text) { return *Decimal::parse(text); }
PayrollRates rates(int year, unsigned month) { return domain::require_payroll_rates(year, month); }

TEST(PayrollRates, TableByMonthAndRefusalOfMissingMonths) {
  struct Row {
    int year;
    unsigned month;
    int min_wage, carve_out, ceiling;
  };
  for (const Row& r : {Row{2025, 1, 4050, 300, 4300}, Row{2025, 12, 4050, 300, 4300},
                       Row{2026, 6, 4050, 300, 4300}, Row{2026, 7, 4325, 200, 4600},
                       Row{2026, 12, 4325, 200, 4600}}) {
    const auto row = domain::payroll_rates(r.year, r.month);
    ASSERT_TRUE(row) << r.year << "-" << r.month;
    EXPECT_EQ(row->min_wage, Decimal(r.min_wage));
    EXPECT_EQ(row->carve_out, Decimal(r.carve_out));
    EXPECT_EQ(row->carve_out_gross_ceiling, Decimal(r.ceiling));
  }
  EXPECT_FALSE(domain::payroll_rates(2024, 12));
  EXPECT_FALSE(domain::payroll_rates(2026, 13));
  EXPECT_FALSE(domain::payroll_rates(2026, 0));
  try {
    domain::require_payroll_rates(2027, 1);
    FAIL() << "2027-01 accepted";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("2027-01"), std::string::npos) << e.what();
  }
}

TEST(SalaryCalculator, WorkedExamples) {
  struct Row {
    const char *gross, *deduction, *non_taxable;
    std::vector<std::string> out;  // the ten result fields in order
  };
  const Row rows[] = {
      {"4050",
       "810",
       "0",
       {"4050", "1013", "405", "810", "1822", "182", "2450", "91", "4141", "0"}},
      {"4050",
       "810",
       "300",
       {"4050", "938", "375", "810", "1627", "163", "2574", "84", "4134", "300"}},
      {"5000",
       "425",
       "0",
       {"5000", "1250", "500", "425", "2825", "283", "2967", "113", "5113", "0"}},
      {"4050.55",
       "810",
       "300",
       {"4050.55", "938", "375", "810", "1627.55", "163", "2574.55", "84", "4134.55", "300"}},
      {"100", "810", "0", {"100", "25", "10", "65", "0", "0", "65", "2", "102", "0"}},
      {"400", "810", "300", {"400", "25", "10", "365", "0", "0", "365", "2", "402", "300"}},
      {"4050", "0", "5000", {"4050", "0", "0", "0", "0", "0", "4050", "0", "4050", "4050"}},
      {"6000.004",
       "100.005",
       "0.005",
       {"6000.00", "1500", "600", "100.01", "3799.99", "380", "3520.00", "135", "6135.00", "0.01"}},
      {"-10", "5", "5", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
  };
  for (const Row& row : rows) {
    const auto r = domain::compute_net_from_gross(
        {calculator_d(row.gross), calculator_d(row.deduction), calculator_d(row.non_taxable)});
    const std::vector<std::string> got = {calculator_text(r.gross),
                                          calculator_text(r.cas),
                                          calculator_text(r.cass),
                                          calculator_text(r.personal_deduction),
                                          calculator_text(r.taxable_base),
                                          calculator_text(r.income_tax),
                                          calculator_text(r.net),
                                          calculator_text(r.cam),
                                          calculator_text(r.total_employer_cost),
                                          calculator_text(r.non_taxable)};
    EXPECT_EQ(got, row.out) << row.gross << " / " << row.deduction << " / " << row.non_taxable;
  }
}

// The deduction falls by half a point for each started 50 lei above the minimum wage.
TEST(SalaryCalculator, PersonalDeductionBrackets) {
  struct Row {
    int year;
    unsigned month;
    const char* above;  // gross above the month's minimum wage
    unsigned dependants;
    int expected;
  };
  const Row rows[] = {
      // March 2026, minimum wage 4050
      {2026, 3, "0", 0, 810},
      {2026, 3, "0", 4, 1823},
      {2026, 3, "1", 0, 790},
      {2026, 3, "1", 4, 1802},
      {2026, 3, "50", 0, 790},
      {2026, 3, "50", 4, 1802},
      {2026, 3, "51", 0, 770},
      {2026, 3, "51", 4, 1782},
      {2026, 3, "70", 2, 1175},
      {2026, 3, "950", 0, 425},
      {2026, 3, "2000", 0, 0},
      {2026, 3, "2000", 4, 1013},
      {2026, 3, "2000.01", 0, 0},
      {2026, 3, "2000.01", 4, 0},
      {2026, 3, "-4050", 1, 1013},
      // August 2026, minimum wage 4325
      {2026, 8, "0", 0, 865},
      {2026, 8, "0", 7, 1946},
      {2026, 8, "1", 0, 843},
      {2026, 8, "50", 4, 1925},
      {2026, 8, "51", 0, 822},
      {2026, 8, "51", 4, 1903},
      {2026, 8, "2000", 0, 0},
      {2026, 8, "2000", 4, 1081},
      {2026, 8, "2000.01", 4, 0},
  };
  for (const Row& r : rows) {
    const PayrollRates month = rates(r.year, r.month);
    const Decimal gross = month.min_wage + calculator_d(r.above);
    EXPECT_EQ(domain::compute_personal_deduction(gross, r.dependants, month), Decimal(r.expected))
        << r.year << "-" << r.month << " mw+" << r.above << " dependants " << r.dependants;
  }
}

TEST(SalaryCalculator, DeductionCutOffAndChildrenSupplement) {
  const PayrollRates march = rates(2026, 3);
  EXPECT_EQ(domain::cap_personal_deduction(calculator_d("810"), calculator_d("6050"), march),
            calculator_d("810"));
  EXPECT_EQ(domain::cap_personal_deduction(calculator_d("810"), calculator_d("6050.01"), march),
            Decimal());
  EXPECT_EQ(domain::cap_personal_deduction(calculator_d("-1"), calculator_d("4050"), march),
            Decimal());
  EXPECT_EQ(domain::cap_personal_deduction(calculator_d("810.5"), calculator_d("4050"), march)
                .to_string(),
            "810.5");
  EXPECT_EQ(domain::total_personal_deduction(calculator_d("810"), calculator_d("100"),
                                             calculator_d("7000"), march),
            calculator_d("100"));
  EXPECT_EQ(domain::total_personal_deduction(calculator_d("810"), calculator_d("100"),
                                             calculator_d("4050"), march),
            calculator_d("910"));
  EXPECT_EQ(domain::total_personal_deduction(calculator_d("810"), calculator_d("-100"),
                                             calculator_d("4050"), march),
            calculator_d("810"));
}

TEST(SalaryCalculator, NonTaxableAmountOfTheMinimumWage) {
  struct Row {
    int year;
    unsigned month;
    bool beneficiary;
    const char *contract, *base, *gross;
    int expected;
  };
  const Row rows[] = {
      {2026, 3, true, "N", "4050", "4050", 300},  {2026, 3, true, "N", "4050.00", "4300", 300},
      {2026, 3, true, "N", "4050", "4300.01", 0}, {2026, 3, true, "N", "4050", "250", 250},
      {2026, 3, true, "N", "4050", "0", 0},       {2026, 3, true, "N", "4050", "-5", 0},
      {2026, 3, true, "N", "4051", "4051", 0},    {2026, 7, true, "N", "4325", "4600", 200},
      {2026, 7, true, "N", "4325", "4601", 0},    {2026, 7, true, "N", "4050", "4050", 0},
      {2026, 3, false, "N", "4050", "4050", 0},   {2026, 3, true, "P1", "4050", "4050", 0},
      {2026, 3, true, "n", "4050", "4050", 0},    {2026, 3, true, "NN", "4050", "4050", 0},
      {2025, 5, true, "N", "4050", "4050", 300},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(domain::compute_carve_out(r.beneficiary, r.contract, calculator_d(r.base),
                                        calculator_d(r.gross), rates(r.year, r.month)),
              Decimal(r.expected))
        << r.year << "-" << r.month << " " << r.contract << " base " << r.base << " gross "
        << r.gross;
  }
}

class SalarySimulation : public testing::PartnersBackend {
 protected:
  Json sim(const std::string& gross, Json opts = nullptr) {
    Json args = {{"grossStr", gross}};
    if (!opts.is_null()) args["opts"] = opts;
    return ok("simulate_salary", args);
  }
  Json from_net(const std::string& net, Json opts = nullptr) {
    Json args = {{"targetNetStr", net}};
    if (!opts.is_null()) args["opts"] = opts;
    return ok("simulate_salary_from_net", args);
  }
};

TEST_F(SalarySimulation, GrossToNetWithAndWithoutTheAttestation) {
  EXPECT_EQ(sim("4050"), (Json{{"gross", "4050"},
                               {"cas", "1013"},
                               {"cass", "405"},
                               {"nonTaxable", "0"},
                               {"deducerePersonala", "810"},
                               {"impozitBase", "1822"},
                               {"impozit", "182"},
                               {"net", "2450"},
                               {"cam", "91"},
                               {"totalEmployerCost", "4141"},
                               {"deducereTabel", "810"},
                               {"deducereEfectiva", "810"},
                               {"carveoutApplied", false},
                               {"warning", nullptr}}));
  const Json attested = sim("4050", {{"beneficiarSumaNetaxabila", true}});
  EXPECT_EQ(attested["nonTaxable"], "300");
  EXPECT_EQ(attested["net"], "2574");
  EXPECT_EQ(attested["carveoutApplied"], true);
  // One leu above the minimum wage: no non-taxable amount, and the first 50-lei bracket.
  const Json above = sim("4051", {{"beneficiarSumaNetaxabila", true}});
  EXPECT_EQ(above["carveoutApplied"], false);
  EXPECT_EQ(above["deducereTabel"], "790");
  EXPECT_EQ(above["net"], "2449");
  const Json zero = sim("0");
  EXPECT_EQ(zero["net"], "0");
  EXPECT_EQ(zero["deducereTabel"], "810");
  EXPECT_EQ(sim(" 4050.50 ")["gross"], "4050.50");
  // The array form of the options, and the second half-year's minimum wage.
  EXPECT_EQ(sim("4325", Json::array({0, false, 7, 2026}))["deducerePersonala"], "865");
  EXPECT_EQ(sim("4325", {{"month", 13}})["deducerePersonala"], "689");  // June: mw 4050
}

TEST_F(SalarySimulation, MonthsOutsideTheTableAreRefusedAsThePayrollRunRefusesThem) {
  EXPECT_EQ(sim("4050", {{"year", 2025}, {"month", 3}})["net"], "2450");
  struct Case {
    int year, month;
    const char* key;
  };
  const Case cases[] = {
      {2023, 6, "2023-06"}, {2024, 12, "2024-12"}, {2027, 1, "2027-01"}, {2028, 7, "2028-07"}};
  for (const auto& c : cases) {
    const Json opts = {{"year", c.year}, {"month", c.month}};
    const Json refused =
        validation(std::string("Parametrii salariali (salariul minim, suma netaxabilă) nu sunt "
                               "tabelați pentru luna ") +
                   c.key +
                   ". Un administrator îi poate introduce, cu sursa legală a fiecăruia, în Setări "
                   "› Parametri salariali.");
    EXPECT_EQ(fails("simulate_salary", {{"grossStr", "4050"}, {"opts", opts}}), refused) << c.key;
    EXPECT_EQ(fails("simulate_salary_from_net", {{"targetNetStr", "2450"}, {"opts", opts}}),
              refused)
        << c.key;
  }
}

TEST_F(SalarySimulation, NetToGrossSearch) {
  EXPECT_EQ(from_net("2450")["gross"], "4049");
  EXPECT_EQ(from_net("2449.5")["gross"], "4049");
  EXPECT_EQ(from_net("0")["gross"], "0");
  EXPECT_EQ(from_net("585000")["gross"], "1000000");
  // 4050 also gives 2574 through the non-taxable amount; the search lands above it.
  EXPECT_EQ(from_net("2574", {{"beneficiarSumaNetaxabila", true}})["gross"], "4279");
  EXPECT_EQ(fails("simulate_salary_from_net", {{"targetNetStr", "585001"}}),
            validation("Netul dorit depășește domeniul de calcul (max 1.000.000 lei brut)."));
}

TEST_F(SalarySimulation, TypedAmountsAreRefusedByKind) {
  struct Row {
    const char *cmd, *key, *text, *message;
  };
  const Row rows[] = {
      {"simulate_salary", "grossStr", "4.05e3",
       "Brut invalid — folosiți formatul 1234.56 (fără notație științifică)."},
      {"simulate_salary", "grossStr", "", "Brut invalid — folosiți formatul 1234.56."},
      {"simulate_salary", "grossStr", "12,50", "Brut invalid — folosiți formatul 1234.56."},
      {"simulate_salary", "grossStr", "-1", "Brut nu poate fi negativ."},
      {"simulate_salary_from_net", "targetNetStr", "zece",
       "Net invalid — folosiți formatul 1234.56 (fără notație științifică)."},
      {"simulate_salary_from_net", "targetNetStr", "abc",
       "Net invalid — folosiți formatul 1234.56."},
      {"simulate_salary_from_net", "targetNetStr", "-0.5", "Net nu poate fi negativ."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fails(r.cmd, {{r.key, r.text}}), validation(r.message)) << r.cmd << " " << r.text;
  }
}

TEST_F(SalarySimulation, BareCalculatorAndItsRoles) {
  const Json r =
      ok("compute_payroll",
         {{"input", {{"gross", 4050}, {"personalDeduction", "810"}, {"nonTaxable", "3e2"}}}});
  EXPECT_EQ(r["net"], "2574");
  EXPECT_EQ(r["nonTaxable"], "300");
  EXPECT_EQ(ok("compute_payroll", {{"input", Json::array({"4050"})}})["personalDeduction"], "0");
  backend.login("viewer");
  EXPECT_EQ(ok("compute_payroll", {{"input", {{"gross", "100"}}}})["cas"], "25");
  EXPECT_FALSE(call("simulate_salary", {{"grossStr", "4050"}}).ok);
}

}  // namespace
}  // namespace tovanel
