#include "domain/payroll/calendar.hpp"

#include <chrono>

#include "util/dates.hpp"

namespace tovanel::domain {
namespace {

using namespace std::chrono;

// The fixed holidays of the labour code; 6 and 7 January are holidays from 2024 on.
struct FixedHoliday {
  std::uint32_t month, day;
  std::int32_t since;
};
constexpr FixedHoliday kFixed[] = {
    {1, 1, 0},    {1, 2, 0},  {1, 6, 2024}, {1, 7, 2024}, {1, 24, 2017}, {5, 1, 0},
    {6, 1, 2017}, {8, 15, 0}, {11, 30, 0},  {12, 1, 0},   {12, 25, 0},   {12, 26, 0},
};

sys_days date_of(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
}

}  // namespace

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  if (month < 1 || month > 12) return 30;
  const auto last = std::chrono::year{year} / std::chrono::month{month} / std::chrono::last;
  return static_cast<unsigned>(last.day());
}

MonthDay orthodox_easter(std::int32_t year) {
  // Julian computus, then the 13 days between the calendars (1900..2099).
  const int a = year % 4, b = year % 7, c = year % 19;
  const int d = (19 * c + 15) % 30;
  const int e = (2 * a + 4 * b - d + 34) % 7;
  const int julian_month = (d + e + 114) / 31;
  const int julian_day = (d + e + 114) % 31 + 1;
  const year_month_day g{
      date_of(year, static_cast<unsigned>(julian_month), static_cast<unsigned>(julian_day)) +
      days{13}};
  return {static_cast<unsigned>(g.month()), static_cast<unsigned>(g.day())};
}

bool is_legal_holiday(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  for (const auto& h : kFixed) {
    if (h.month == month && h.day == day && year >= h.since) return true;
  }
  const MonthDay easter = orthodox_easter(year);
  const sys_days sunday = date_of(year, easter.month, easter.day);
  const sys_days the_day = date_of(year, month, day);
  const auto offset = (the_day - sunday).count();
  // Good Friday (from 2018), Easter Sunday and Monday, Pentecost Sunday and Monday.
  return (offset == -2 && year >= 2018) || offset == 0 || offset == 1 || offset == 49 ||
         offset == 50;
}

bool is_working_day(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  const weekday wd{date_of(year, month, day)};
  if (wd == Saturday || wd == Sunday) return false;
  return !is_legal_holiday(year, month, day);
}

std::uint32_t count_working_days(std::int32_t year, std::uint32_t month, std::uint32_t first,
                                 std::uint32_t last) {
  std::uint32_t n = 0;
  for (std::uint32_t d = first; d <= last; ++d) n += is_working_day(year, month, d) ? 1 : 0;
  return n;
}

std::optional<DayRange> employment_days(std::int32_t year, std::uint32_t month,
                                        std::optional<std::string_view> hired,
                                        std::optional<std::string_view> ended) {
  const auto first_of_month = std::chrono::year{year} / std::chrono::month{month} / 1;
  const auto last_of_month =
      std::chrono::year{year} / std::chrono::month{month} / std::chrono::last;
  DayRange range{1, days_in_month(year, month)};
  if (hired) {
    if (const auto h = util::parse_iso_date(*hired)) {
      if (sys_days{*h} > sys_days{last_of_month}) return std::nullopt;
      if (sys_days{*h} >= sys_days{first_of_month}) range.first = static_cast<unsigned>(h->day());
    }
  }
  if (ended) {
    if (const auto e = util::parse_iso_date(*ended)) {
      if (sys_days{*e} < sys_days{first_of_month}) return std::nullopt;
      if (sys_days{*e} <= sys_days{last_of_month}) range.last = static_cast<unsigned>(e->day());
    }
  }
  if (range.last < range.first) return std::nullopt;
  return range;
}

}  // namespace tovanel::domain
