#include "util/vat_rate_table.hpp"

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

Decimal rate(const char* text) { return *Decimal::parse(text); }

TEST(VatRateTable, StandardRateByDayAroundEachChange) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"2015-12-31", std::nullopt}, {"2016-06-30", 20}, {"2017-01-01", 19},
      {"2025-07-31", 19},           {"2025-08-01", 21}, {"2025-08-01T09:00:00", 21},
  };
  for (const auto& [day, expected] : cases) EXPECT_EQ(standard_vat_rate_on(day), expected) << day;
  EXPECT_EQ(latest_vat_change_day(), "2025-08-01");
}

// The rates a document may carry on a day or after it: the 2016 rate is gone for good, the
// older rates stay usable for corrections of operations before the change.
TEST(VatRateTable, RatesInForceFromADay) {
  struct Case {
    const char* rate;
    const char* day;
    bool in_force_on, in_force_from;
  };
  const Case cases[] = {
      {"21", "", false, true},
      {"19", "", true, true},
      {"9", "", true, true},
      {"5", "", true, true},
      {"11", "", false, true},
      {"20", "", false, false},
      {"24", "", false, false},
      {"19.00", "2025-08-01", false, false},
      {"9", "2026-07-31", true, true},
      {"9", "2026-08-01", false, false},
      {"21", "2026-08-01", true, true},
      {"0", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " on '" + c.day + "'");
    EXPECT_EQ(vat_rate_in_force(rate(c.rate), c.day), c.in_force_on);
    EXPECT_EQ(vat_rate_in_force_from(rate(c.rate), c.day), c.in_force_from);
  }
}

// The rates a line may carry and their refusal's list come from the same rows; the 2016 rate
// ended before the first document the program takes.
TEST(VatRateTable, AcceptedRatesAndTheirLastDays) {
  const auto rates = accepted_vat_rates();
  EXPECT_EQ(std::vector<int>(rates.begin(), rates.end()), (std::vector<int>{0, 5, 9, 11, 19, 21}));
  EXPECT_EQ(accepted_vat_rates_text(), "0, 5, 9, 11, 19, 21");
  EXPECT_TRUE(is_accepted_vat_percent(11));
  EXPECT_FALSE(is_accepted_vat_percent(20));
  EXPECT_EQ(vat_rate_last_day(9), "2026-07-31");
  EXPECT_EQ(vat_rate_last_day(21), std::nullopt);
}

}  // namespace
}  // namespace tovanel::util
