#include "db/assets/depreciation.hpp"

#include <gtest/gtest.h>

#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

std::vector<std::string> texts(const Schedule& s) {
  std::vector<std::string> out;
  for (const auto& d : s) out.push_back(d.to_string());
  return out;
}

Decimal sum(const Schedule& s) {
  Decimal total;
  for (const auto& d : s) total += d;
  return total;
}

std::string message_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return e.text();
  }
  return "(no error)";
}

TEST(DepreciationSchedules, EachMethodOverTheLivesOfTheTable) {
  struct Case {
    const char* method;
    std::int64_t life_months;
    const char* base;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"liniara", 36, "1000", {"333.33", "333.33", "333.34"}},
      {"liniara", 60, "10000", {"2000", "2000", "2000", "2000", "2000"}},
      {"degresiva", 36, "10000", {"5000.00", "2500.00", "2500.00"}},
      {"degresiva", 60, "10000", {"3000.00", "2100.00", "1633.33", "1633.33", "1633.34"}},
      // 61 months are 6 years: coefficient 2, rate 1/6 × 2.
      {"degresiva", 61, "10000", {"3333.33", "2222.22", "1481.48", "987.66", "987.66", "987.65"}},
      // Eight years: 12.5 % × 2 = 25 % (a rate rounded to 13 % first would give 2600.00).
      {"degresiva",
       96,
       "10000",
       {"2500.00", "1875.00", "1406.25", "1054.69", "791.02", "791.02", "791.02", "791.00"}},
      {"accelerata", 60, "10000", {"5000.0", "1250.00", "1250.00", "1250.00", "1250.00"}},
      {"accelerata", 12, "800", {"800.0"}},
      {"super_accelerata", 36, "1000", {"650.00", "175.00", "175.00"}},
  };
  for (const auto& c : cases) {
    const Decimal base = *Decimal::parse(c.base);
    const auto s = annual_depreciation_schedule(c.method, base, (c.life_months + 11) / 12);
    std::vector<std::string> expected = c.expected;
    EXPECT_EQ(texts(s).size(), expected.size()) << c.method << " " << c.life_months;
    for (std::size_t i = 0; i < s.size() && i < expected.size(); ++i)
      EXPECT_EQ(*Decimal::parse(expected[i]), s[i])
          << c.method << " " << c.life_months << " y" << i + 1;
    EXPECT_EQ(base, sum(s)) << c.method << " " << c.life_months;
  }
}

TEST(DepreciationSchedules, TooShortLivesAreRefused) {
  EXPECT_EQ("Metoda degresivă nu se aplică pentru DNU < 2 ani.",
            message_of([] { degressive_schedule(Decimal(1000), 1); }));
  EXPECT_EQ("DNU trebuie să fie ≥ 1 an pentru amortizarea accelerată.",
            message_of([] { accelerated_schedule(Decimal(1000), 0); }));
  EXPECT_EQ("DNU trebuie să fie ≥ 1 an.",
            message_of([] { annual_depreciation_schedule("liniara", Decimal(1000), 0); }));
}

FixedAsset asset(const char* method, const char* cost, std::int64_t life, const char* start,
                 std::optional<std::string> disposal = std::nullopt) {
  FixedAsset a;
  a.depreciation_method = method;
  a.acquisition_cost = cost;
  a.life_months = life;
  a.start_up_date = start;
  a.disposal_date = std::move(disposal);
  return a;
}

TEST(AccumulatedDepreciation, CountsFromTheMonthAfterStartUpAndStopsAtDisposal) {
  const auto linear = asset("liniara", " 1000 ", 36, "2025-01-15");
  EXPECT_EQ(Decimal(), accumulated_depreciation_to(linear, "2025-01-31", std::nullopt));
  EXPECT_EQ(Decimal::from_scaled(2778, 2),
            accumulated_depreciation_to(linear, "2025-02-01", std::nullopt));
  EXPECT_EQ(Decimal::from_scaled(97230, 2),
            accumulated_depreciation_to(linear, "2027-12-01", std::nullopt));  // 35 months
  EXPECT_EQ(Decimal(1000), accumulated_depreciation_to(linear, "2030-01-01", std::nullopt));

  const auto degressive = asset("degresiva", "10000", 60, "2024-12-10");
  EXPECT_EQ(Decimal::from_scaled(405000, 2),
            accumulated_depreciation_to(degressive, "2026-06-01", std::nullopt));  // 18 months
  // A degressive life of a year has no schedule: straight-line instead.
  EXPECT_EQ(Decimal::from_scaled(300000, 2),
            accumulated_depreciation_to(asset("degresiva", "12000", 12, "2025-01-01"), "2025-04-01",
                                        std::nullopt));

  const auto disposed = asset("liniara", "1200", 12, "2025-01-01", "2025-06-20");
  const Decimal may = accumulated_depreciation_to(disposed, "2025-05-01", std::nullopt);
  EXPECT_EQ(Decimal(400), may);
  for (const char* later : {"2025-06-01", "2025-07-01", "2026-12-01"})
    EXPECT_EQ(may, accumulated_depreciation_to(disposed, later, std::nullopt)) << later;

  // A basis without a base or a life is ignored for the asset's own figures.
  const DepreciationBasis empty{"liniara", Decimal(), 1, 10};
  EXPECT_EQ(Decimal(100), accumulated_depreciation_to(asset("liniara", "1200", 12, "2025-01-01"),
                                                      "2025-02-01", empty));
}

TEST(DepreciationRules, ParseYmAccountsAndEligibility) {
  struct Ym {
    const char* text;
    std::int64_t year;
    std::uint32_t month;
  };
  for (const auto& c :
       {Ym{"2025-03-17", 2025, 3}, Ym{"2025-13-01", 2025, 13}, Ym{"2025-03", 2025, 3},
        Ym{"2025", 0, 1}, Ym{"", 0, 1}, Ym{" 2025-03", 0, 1}}) {
    const auto ym = parse_ym(c.text);
    EXPECT_EQ(c.year, ym.year) << c.text;
    EXPECT_EQ(c.month, ym.month) << c.text;
  }
  EXPECT_EQ(month_index("2026-01-01"), month_index("2025-13-01"));

  for (const auto& [code, expected] :
       std::vector<std::pair<const char*, const char*>>{{"2131", "2813"},
                                                        {"2082", "2808"},
                                                        {"2145", "2814"},
                                                        {"2121", "2812"},
                                                        {"205", "2805"},
                                                        {"21", "2813"},
                                                        {"", "2813"},
                                                        {"2111", "2813"}})
    EXPECT_EQ(expected, depreciation_account_for(code)) << code;

  FixedAssetInput in;
  in.is_new = true;
  in.subgroup = " 2.1 ";
  in.start_up_date = "2026-05-10";
  in.date_of_acquisition = "2025-12-20";
  EXPECT_EQ("(no error)", message_of([&] { check_super_accelerated_eligibility(in); }));
  in.start_up_date = "";
  EXPECT_EQ(
      "Super-accelerată (OUG 8/2026) se aplică doar activelor puse în funcțiune în "
      "2026.",
      message_of([&] { check_super_accelerated_eligibility(in); }));
  in.subgroup.reset();
  EXPECT_EQ(
      "Super-accelerată (OUG 8/2026) se aplică doar activelor din subgrupa 2.1 (HG "
      "2139/2004).",
      message_of([&] { check_super_accelerated_eligibility(in); }));
  in.is_new = false;
  EXPECT_EQ("Super-accelerată (OUG 8/2026) se aplică doar activelor NOI (is_new = true).",
            message_of([&] { check_super_accelerated_eligibility(in); }));
}

}  // namespace
}  // namespace tovanel::db
