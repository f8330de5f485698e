#pragma once
// Date text helpers: the stored form YYYY-MM-DD and the dotted day-first form.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::util {

// "2025-03-07" -> "07.03.2025": any text with exactly two hyphens has its three pieces
// reversed and joined by dots, without checking or padding them; other texts come back
// unchanged.
std::string iso_to_ro_dot_date(std::string_view text);

// The Romanian name of month `month` (1 = "ianuarie" … 12 = "decembrie"), lower case as it is
// written inside a sentence; empty outside 1..12.
std::string_view ro_month_name(unsigned month);

// "2026-12" -> "decembrie 2026", a month as a Romanian reads it in a message. Only the first
// seven characters are read, so a date names its month too; a text that does not begin with
// YYYY-MM and a real month comes back unchanged.
std::string iso_to_ro_month(std::string_view period);

// `day` as YYYY-MM-DD.
std::string format_iso_date(std::chrono::year_month_day day);

// The calendar date, as YYYY-MM-DD, of `instant` seen at `utc_offset` from UTC.
std::string format_iso_date(std::chrono::system_clock::time_point instant,
                            std::chrono::seconds utc_offset);

// Today's date in the operating system's local time zone, as YYYY-MM-DD.
std::string today_local_iso();

// The system clock in whole Unix seconds, rounded down; 0 before 1970.
std::int64_t unix_seconds_now();

// Strict YYYY-MM-DD: ten characters, ASCII digits, hyphens in place, a real calendar
// date with a year from 0001. Answers nullopt for anything else.
std::optional<std::chrono::year_month_day> parse_iso_date(std::string_view text);

// The first days of the later parts when [from, to] is cut into `parts` runs of days as even
// as whole days allow, in order; fewer where the range has fewer days, none where either end
// is no real day.
std::vector<std::string> later_parts_first_days(std::string_view from, std::string_view to,
                                                unsigned parts);

}  // namespace tovanel::util
