#include "domain/payroll/calendar.hpp"

#include <gtest/gtest.h>

namespace tovanel {
namespace {

using domain::count_working_days;
using domain::days_in_month;

std::uint32_t nzl(int year, unsigned month) {
  return count_working_days(year, month, 1, days_in_month(year, month));
}

TEST(WorkingDayCalendar, LegalHolidaysOfAnyYear) {
  struct Easter {
    int year;
    unsigned month, day;
  };
  // Orthodox Easter Sundays from the church calendar.
  for (const Easter& e : {Easter{2024, 5, 5}, Easter{2025, 4, 20}, Easter{2026, 4, 12},
                          Easter{2027, 5, 2}, Easter{2028, 4, 16}}) {
    const auto got = domain::orthodox_easter(e.year);
    EXPECT_EQ(got.month, e.month) << e.year;
    EXPECT_EQ(got.day, e.day) << e.year;
  }
  // Good Friday, Easter Monday, Pentecost Monday of 2025; fixed days of 2027.
  EXPECT_FALSE(domain::is_working_day(2025, 4, 18));
  EXPECT_FALSE(domain::is_working_day(2025, 4, 21));
  EXPECT_FALSE(domain::is_working_day(2025, 6, 9));
  EXPECT_FALSE(domain::is_working_day(2027, 1, 6));
  EXPECT_FALSE(domain::is_working_day(2027, 11, 30));
  EXPECT_TRUE(domain::is_working_day(2026, 1, 5));
  EXPECT_FALSE(domain::is_working_day(2026, 1, 24));  // a Saturday
}

TEST(WorkingDayCalendar, WorkingDaysOfTheMonths) {
  const std::vector<std::uint32_t> y2025 = {18, 20, 21, 20, 21, 20, 23, 20, 22, 23, 20, 20};
  const std::vector<std::uint32_t> y2026 = {18, 20, 22, 20, 20, 21, 23, 21, 22, 22, 20, 21};
  const std::vector<std::uint32_t> y2027 = {18, 20, 23, 21, 20, 20, 22, 22, 22, 21, 21, 22};
  for (unsigned m = 1; m <= 12; ++m) {
    EXPECT_EQ(nzl(2025, m), y2025[m - 1]) << "2025-" << m;
    EXPECT_EQ(nzl(2026, m), y2026[m - 1]) << "2026-" << m;
    EXPECT_EQ(nzl(2027, m), y2027[m - 1]) << "2027-" << m;
  }
  EXPECT_EQ(days_in_month(2028, 2), 29u);
  EXPECT_EQ(days_in_month(2100, 2), 28u);
}

TEST(WorkingDayCalendar, EmploymentWindowInTheMonth) {
  using domain::employment_days;
  struct Row {
    std::optional<std::string_view> hired, ended;
    std::optional<std::uint32_t> days;  // working days of January 2026, nullopt: not employed
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, 18u}, {"2026-01-15", std::nullopt, 12u},
      {std::nullopt, "2026-01-15", 7u},  {std::nullopt, "2025-12-31", std::nullopt},
      {std::nullopt, "2026-02-01", 18u}, {"2026-02-02", std::nullopt, std::nullopt},
      {"2025-06-01", "2026-01-31", 18u}, {"2026-01-31", std::nullopt, 0u},
  };
  for (const Row& r : rows) {
    const auto range = employment_days(2026, 1, r.hired, r.ended);
    ASSERT_EQ(range.has_value(), r.days.has_value())
        << r.hired.value_or("-") << " " << r.ended.value_or("-");
    if (range) {
      EXPECT_EQ(count_working_days(2026, 1, range->first, range->last), *r.days);
    }
  }
}

}  // namespace
}  // namespace tovanel
