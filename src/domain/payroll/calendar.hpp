#pragma once
// The payroll's working-day calendar: Monday to Friday less the legal public holidays, for
// any year; the month's working days (NZL) and those inside an employee's employment window.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovanel::domain {

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);

// Orthodox Easter Sunday of a Gregorian year, as (month, day); valid 1900..2099.
struct MonthDay {
  std::uint32_t month;
  std::uint32_t day;
};
MonthDay orthodox_easter(std::int32_t year);

// A legal public holiday: the fixed dates and the Orthodox Good Friday, Easter and
// Pentecost Sundays and Mondays.
bool is_legal_holiday(std::int32_t year, std::uint32_t month, std::uint32_t day);

// A weekday that is no legal holiday; false for days outside the month.
bool is_working_day(std::int32_t year, std::uint32_t month, std::uint32_t day);

// Working days of the month from day `first` to day `last`, both included.
std::uint32_t count_working_days(std::int32_t year, std::uint32_t month, std::uint32_t first,
                                 std::uint32_t last);

// The days of a month inside the employment window [hired, ended] (ISO dates; absent:
// open). nullopt when the window does not touch the month at all.
struct DayRange {
  std::uint32_t first;
  std::uint32_t last;
};
std::optional<DayRange> employment_days(std::int32_t year, std::uint32_t month,
                                        std::optional<std::string_view> hired,
                                        std::optional<std::string_view> ended);

}  // namespace tovanel::domain
