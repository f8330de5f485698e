#include "util/dates.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

namespace tovanel::util {
namespace {

constexpr std::string_view kDatesMonthNames[] = {
    "ianuarie", "februarie", "martie",     "aprilie",   "mai",       "iunie",
    "iulie",    "august",    "septembrie", "octombrie", "noiembrie", "decembrie"};

bool dates_all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view ro_month_name(unsigned month) {
  return month >= 1 && month <= 12 ? kDatesMonthNames[month - 1] : std::string_view{};
}

std::string iso_to_ro_month(std::string_view period) {
  if (period.size() < 7 || period[4] != '-' || !dates_all_digits(period.substr(0, 4)) ||
      !dates_all_digits(period.substr(5, 2)) || (period.size() > 7 && period[7] != '-'))
    return std::string(period);
  const std::string_view name =
      ro_month_name(static_cast<unsigned>((period[5] - '0') * 10 + (period[6] - '0')));
  if (name.empty()) return std::string(period);
  std::string out(name);
  out += ' ';
  out += period.substr(0, 4);
  return out;
}

std::string iso_to_ro_dot_date(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::string(text);
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) {
    return std::string(text);
  }
  // Joined by hand: an export writes two of these for each of tens of thousands of rows.
  std::string out;
  out.reserve(text.size());
  out += text.substr(second + 1);
  out += '.';
  out += text.substr(first + 1, second - first - 1);
  out += '.';
  out += text.substr(0, first);
  return out;
}

std::string format_iso_date(std::chrono::year_month_day day) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()),
                     static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::string format_iso_date(std::chrono::system_clock::time_point instant,
                            std::chrono::seconds utc_offset) {
  return format_iso_date(
      std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(instant + utc_offset)});
}

std::vector<std::string> later_parts_first_days(std::string_view from, std::string_view to,
                                                unsigned parts) {
  using namespace std::chrono;
  std::vector<std::string> out;
  const auto a = parse_iso_date(from);
  const auto b = parse_iso_date(to);
  if (!a || !b) return out;
  const sys_days first{*a}, last{*b};
  if (last <= first) return out;
  const auto span = (last - first + days{1}).count();
  const auto n = std::min<long long>(parts, span);
  for (long long k = 1; k < n; ++k) {
    const year_month_day day{first + days{span * k / n}};
    out.push_back(format_iso_date(day));
  }
  return out;
}

std::string today_local_iso() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return format_iso_date(now, std::chrono::seconds(local.tm_gmtoff));
}

std::optional<std::chrono::year_month_day> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  int index = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++index;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    fields[index] = fields[index] * 10 + (text[i] - '0');
  }
  if (fields[0] == 0) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(fields[0]),
                                        std::chrono::month(static_cast<unsigned>(fields[1])),
                                        std::chrono::day(static_cast<unsigned>(fields[2]))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::int64_t unix_seconds_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::floor<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

}  // namespace tovanel::util
