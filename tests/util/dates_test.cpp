#include "util/dates.hpp"

#include <gtest/gtest.h>

#include "support/test_env.hpp"

namespace tovanel::util {
namespace {

using namespace std::chrono;

TEST(Dates, IsoToRoDotDateRearrangesExactlyThreePieces) {
  const std::pair<std::string, std::string> cases[] = {
      {"2025-03-07", "07.03.2025"},
      {"2025-3-7", "7.3.2025"},
      {"a--b", "b..a"},
      {"--", ".."},
      {"2025-03", "2025-03"},
      {"", ""},
      {"2025-03-07-01", "2025-03-07-01"},
      {"07.03.2025", "07.03.2025"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(iso_to_ro_dot_date(in), out) << in;
}

TEST(Dates, IsoToRoMonthNamesTheMonthInWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"2026-12", "decembrie 2026"}, {"2025-01", "ianuarie 2025"}, {"2025-03-31", "martie 2025"},
      {"2025-13", "2025-13"},        {"2025-00", "2025-00"},       {"2025-3", "2025-3"},
      {"202a-03", "202a-03"},        {"2025-03x", "2025-03x"},     {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(iso_to_ro_month(in), out) << in;
  EXPECT_EQ(ro_month_name(9), "septembrie");
  EXPECT_EQ(ro_month_name(0), "");
  EXPECT_EQ(ro_month_name(13), "");
}

TEST(Dates, FormatIsoDateUsesTheLocalCalendarDay) {
  const sys_seconds late_new_years_eve = sys_days{2025y / December / 31} + 23h + 30min;
  EXPECT_EQ(format_iso_date(late_new_years_eve, 2h), "2026-01-01");
  EXPECT_EQ(format_iso_date(late_new_years_eve, 0s), "2025-12-31");
  const sys_seconds early = sys_days{2026y / January / 1} + 30min;
  EXPECT_EQ(format_iso_date(early, -1h), "2025-12-31");
}

TEST(Dates, TodayLocalFollowsTheSystemTimeZone) {
  // localtime_r reads TZ only through tzset. POSIX offsets are west-positive: UTC-14 is
  // fourteen hours east. Either check may flake only across a midnight.
  {
    testing::ScopedEnv utc("TZ", "UTC");
    tzset();
    EXPECT_EQ(today_local_iso(), format_iso_date(system_clock::now(), 0s));
  }
  {
    testing::ScopedEnv east("TZ", "UTC-14");
    tzset();
    EXPECT_EQ(today_local_iso(), format_iso_date(system_clock::now(), 14h));
  }
  tzset();
}

TEST(Dates, ParseIsoDateIsStrict) {
  EXPECT_EQ(parse_iso_date("2024-02-29"), year_month_day{2024y / February / 29});
  EXPECT_EQ(parse_iso_date("0001-01-01"), year_month_day{1y / January / 1});
  const char* refused[] = {"2023-02-29",  "2025-13-01",
                           "2025-00-10",  "2025-04-31",
                           "2025-4-01",   "2025-04-1",
                           "2025/04/01",  "20250401",
                           " 2025-04-01", "2025-04-01 ",
                           "0000-01-01",  "+025-04-01",
                           "2025-04-0a",  ""};
  for (const char* text : refused) EXPECT_EQ(parse_iso_date(text), std::nullopt) << text;
}

TEST(Dates, ARangeIsCutIntoRunsOfDaysAsEvenAsWholeDaysAllow) {
  using Starts = std::vector<std::string>;
  const struct {
    const char *from, *to;
    unsigned parts;
    Starts starts;
  } cases[] = {
      {"2026-12-01", "2026-12-31", 2, {"2026-12-16"}},
      {"2026-12-01", "2026-12-31", 3, {"2026-12-11", "2026-12-21"}},
      {"2026-10-01", "2026-12-31", 3, {"2026-10-31", "2026-12-01"}},
      {"2026-02-27", "2026-03-01", 3, {"2026-02-28", "2026-03-01"}},
      {"2026-12-30", "2026-12-31", 3, {"2026-12-31"}},  // fewer days than parts
      {"2026-12-31", "2026-12-31", 3, {}},
      {"2026-12-31", "2026-12-01", 2, {}},
      {"2026-12", "2026-12-31", 2, {}},
      {"2026-12-01", "2026-12-31", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + std::to_string(c.parts));
    EXPECT_EQ(later_parts_first_days(c.from, c.to, c.parts), c.starts);
  }
}

}  // namespace
}  // namespace tovanel::util
