#include "domain/payroll/diurna.hpp"

#include <gtest/gtest.h>

#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;

Decimal dec(const char* text) { return *Decimal::parse(text); }

struct MonthCase {
  const char* granted;
  std::uint32_t days;
  const char* salary;
  std::int32_t year;
  std::uint32_t month;
  std::optional<std::string> ceiling;
  DiurnaCalc expected;
};

TEST(Diurna, OneMonthLimitsAndCeiling) {
  const MonthCase cases[] = {
      // Limit A 2.5 × 23.00; limit B 12150 / 22 working days of March 2026.
      {"500",
       5,
       "4050",
       2026,
       3,
       std::nullopt,
       {"500.00", "287.50", "212.50", "57.50", "552.27", "57.50", 22}},
      {"100",
       5,
       "4050",
       2026,
       3,
       std::nullopt,
       {"100.00", "100.00", "0.00", "57.50", "552.27", "57.50", 22}},
      {"500",
       0,
       "4050",
       2026,
       3,
       std::nullopt,
       {"500.00", "0.00", "500.00", "57.50", "552.27", "57.50", 22}},
      // A stored ceiling of 60 is the company's limit A; unusable ones fall back.
      {"500",
       5,
       "4050",
       2026,
       3,
       "60",
       {"500.00", "300.00", "200.00", "60.00", "552.27", "60.00", 22}},
      {"500",
       5,
       "4050",
       2026,
       3,
       "0",
       {"500.00", "287.50", "212.50", "57.50", "552.27", "57.50", 22}},
      {"500",
       5,
       "4050",
       2026,
       3,
       "-10",
       {"500.00", "287.50", "212.50", "57.50", "552.27", "57.50", 22}},
      {"500",
       5,
       "4050",
       2026,
       3,
       "abc",
       {"500.00", "287.50", "212.50", "57.50", "552.27", "57.50", 22}},
      // Limit B below limit A: 900 / 18 working days of January 2026.
      {"500",
       5,
       "300",
       2026,
       1,
       std::nullopt,
       {"500.00", "250.00", "250.00", "57.50", "50.00", "50.00", 18}},
  };
  for (const auto& c : cases) {
    const DiurnaCalc got = calc_diurna_month(dec(c.granted), c.days, dec(c.salary), c.year, c.month,
                                             dec("23.00"), c.ceiling);
    EXPECT_EQ(got.diurna_acordata, c.expected.diurna_acordata) << c.granted << " " << c.salary;
    EXPECT_EQ(got.diurna_neimpozabila, c.expected.diurna_neimpozabila) << c.ceiling.value_or("-");
    EXPECT_EQ(got.diurna_impozabila, c.expected.diurna_impozabila) << c.ceiling.value_or("-");
    EXPECT_EQ(got.limit_a_zi, c.expected.limit_a_zi);
    EXPECT_EQ(got.limit_b_zi, c.expected.limit_b_zi);
    EXPECT_EQ(got.cap_zi, c.expected.cap_zi);
    EXPECT_EQ(got.working_days_used, c.expected.working_days_used);
  }
}

TEST(Diurna, SplitByMonthAcrossMonthsAndYears) {
  const auto split = split_diurna_by_month("2026-01-29", "2026-02-03", dec("100"), dec("4050"),
                                           dec("23.00"), std::nullopt);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].period, "2026-01");
  EXPECT_EQ(split[0].nontax, dec("172.50"));
  EXPECT_EQ(split[0].excess, dec("127.50"));
  EXPECT_EQ(split[1].period, "2026-02");
  EXPECT_EQ(split[1].nontax, dec("172.50"));

  const auto year_end = split_diurna_by_month("2026-12-30", "2027-01-02", dec("10"), dec("4050"),
                                              dec("23.00"), std::nullopt);
  ASSERT_EQ(year_end.size(), 2u);
  EXPECT_EQ(year_end[0].period, "2026-12");
  EXPECT_EQ(year_end[0].nontax, dec("20"));
  EXPECT_EQ(year_end[1].period, "2027-01");
  EXPECT_EQ(year_end[1].nontax, dec("20"));
  EXPECT_EQ(split_diurna_by_month("2028-02-29", "2028-02-29", dec("10"), dec("4050"), dec("23.00"),
                                  std::nullopt)
                .size(),
            1u);
  EXPECT_TRUE(split_diurna_by_month("2026-02-30", "2026-03-02", dec("10"), dec("4050"),
                                    dec("23.00"), std::nullopt)
                  .empty());
  EXPECT_TRUE(split_diurna_by_month("2026-03-02", "2026-03-01", dec("10"), dec("4050"),
                                    dec("23.00"), std::nullopt)
                  .empty());
  EXPECT_EQ(count_delegation_days("2026-03-01", "2026-03-01"), 1u);
  EXPECT_EQ(count_delegation_days("2026-03-30", "2026-04-02"), 4u);
  EXPECT_EQ(count_delegation_days("2026-03-02", "2026-03-01"), std::nullopt);
}

TEST(Diurna, ResidueNeverLiftsAMonthAboveItsCeiling) {
  // 100 over 3 days: 33.33 a day, 0.01 left over.
  struct Case {
    const char* from;
    const char* to;
    const char* salary;
    const char* last_nontax;
    const char* last_excess;
  };
  const Case cases[] = {
      // Under the cap: the residue is non-taxable.
      {"2026-03-31", "2026-04-02", "4050", "66.67", "0.00"},
      // Salary 10: April 2026 has 20 working days, cap 1.50 a day, 3.00 for its two days;
      // the month is at its cap, so the cent is taxable.
      {"2026-03-31", "2026-04-02", "10", "3.00", "63.67"},
  };
  for (const auto& c : cases) {
    const auto split =
        settle_diurna_residue(split_diurna_by_month(c.from, c.to, dec("33.33"), dec(c.salary),
                                                    dec("23.00"), std::nullopt),
                              dec("100"));
    ASSERT_EQ(split.size(), 2u);
    Decimal sum;
    for (const auto& s : split) sum += s.nontax + s.excess;
    EXPECT_EQ(sum, dec("100")) << c.salary;
    EXPECT_EQ(split[1].nontax, dec(c.last_nontax)) << c.salary;
    EXPECT_EQ(split[1].excess, dec(c.last_excess)) << c.salary;
    EXPECT_LE(split[1].nontax, split[1].cap_total);
  }
}

TEST(Diurna, BreakdownTextRoundTrips) {
  EXPECT_EQ(write_diurna_breakdown_json({}), "[]");
  const std::vector<DiurnaBreakdownSegment> segments = {{"2026-03", "40.00", "12.50"}};
  const std::string text = write_diurna_breakdown_json(segments);
  EXPECT_EQ(text, R"([{"period":"2026-03","nontax":"40.00","excess":"12.50"}])");
  const auto back = read_diurna_breakdown_json(
      R"( [{"excess":"1.00","x":1,"nontax":"2.00","period":"2026-04"}] )");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].period, "2026-04");
  EXPECT_EQ(back[0].excess, "1.00");
  for (const char* bad : {R"([{"period":"2026-03","nontax":"1"}])", R"({"period":"x"})",
                          R"([{"period":"2026-03","nontax":"1","excess":2}])"}) {
    EXPECT_THROW(read_diurna_breakdown_json(bad), AppError) << bad;
  }
}

}  // namespace
}  // namespace tovanel::domain
