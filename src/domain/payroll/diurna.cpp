#include "domain/payroll/diurna.hpp"

#include <chrono>

#include <fmt/format.h>

#include "domain/payroll/calendar.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/json.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kBadBreakdown = "diurna breakdown is not a list of month segments";

Decimal diurna_r2(const Decimal& d) { return d.round_dp(2, RoundingMode::HalfAwayFromZero); }
std::string diurna_text2(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

std::uint32_t month_working_days(std::int32_t year, std::uint32_t month) {
  return count_working_days(year, month, 1, days_in_month(year, month));
}

Decimal limit_b(const Decimal& salary, std::uint32_t working_days) {
  if (working_days == 0) return Decimal();
  return diurna_r2(salary * Decimal(3) / Decimal(static_cast<std::int64_t>(working_days)));
}

Decimal smaller(const Decimal& a, const Decimal& b) { return b < a ? b : a; }

}  // namespace

Decimal diurna_daily_ceiling(const Decimal& internal,
                             const std::optional<std::string>& stored_ceiling) {
  if (stored_ceiling) {
    const auto stored = Decimal::parse(*stored_ceiling);
    if (stored && *stored > Decimal()) return diurna_r2(*stored);
  }
  return diurna_r2(Decimal::from_scaled(25, 1) * internal);
}

DiurnaCalc calc_diurna_month(const Decimal& granted_in, std::uint32_t days,
                             const Decimal& salary_in, std::int32_t year, std::uint32_t month,
                             const Decimal& internal_in,
                             const std::optional<std::string>& stored_ceiling) {
  const Decimal granted = diurna_r2(granted_in);
  const Decimal salary = diurna_r2(salary_in);
  const Decimal internal = diurna_r2(internal_in);
  const std::uint32_t w = month_working_days(year, month);
  const Decimal a = diurna_daily_ceiling(internal, stored_ceiling);
  const Decimal b = limit_b(salary, w);
  const Decimal cap = diurna_r2(smaller(a, b));
  const Decimal cap_total = diurna_r2(cap * Decimal(static_cast<std::int64_t>(days)));
  const Decimal nontax = diurna_r2(smaller(granted, cap_total));
  Decimal excess = diurna_r2(granted - nontax);
  if (excess < Decimal()) excess = Decimal();
  return {diurna_text2(granted),
          diurna_text2(nontax),
          diurna_text2(excess),
          diurna_text2(a),
          diurna_text2(b),
          diurna_text2(cap),
          w};
}

std::vector<DiurnaMonthSplit> split_diurna_by_month(std::string_view from, std::string_view to,
                                                    const Decimal& daily, const Decimal& salary_in,
                                                    const Decimal& internal_in,
                                                    const std::optional<std::string>& ceiling) {
  using namespace std::chrono;
  const auto first = util::parse_iso_date(from);
  const auto last = util::parse_iso_date(to);
  if (!first || !last || sys_days(*last) < sys_days(*first)) return {};
  const Decimal salary = diurna_r2(salary_in);
  const Decimal a = diurna_daily_ceiling(diurna_r2(internal_in), ceiling);
  std::vector<DiurnaMonthSplit> out;
  for (sys_days day = sys_days(*first); day <= sys_days(*last);) {
    const year_month_day ymd(day);
    const auto y = static_cast<std::int32_t>(static_cast<int>(ymd.year()));
    const auto m = static_cast<std::uint32_t>(static_cast<unsigned>(ymd.month()));
    // The days of this month inside the delegation.
    const sys_days month_end = sys_days(ymd.year() / ymd.month() / std::chrono::last);
    const sys_days stop = month_end < sys_days(*last) ? month_end : sys_days(*last);
    const std::int64_t d = (stop - day).count() + 1;
    const Decimal cap = diurna_r2(smaller(a, limit_b(salary, month_working_days(y, m))));
    const Decimal cap_total = diurna_r2(cap * Decimal(d));
    const Decimal granted = diurna_r2(daily * Decimal(d));
    const Decimal nontax = diurna_r2(smaller(granted, cap_total));
    Decimal excess = diurna_r2(granted - nontax);
    if (excess < Decimal()) excess = Decimal();
    out.push_back({fmt::format("{:04}-{:02}", y, m), nontax, excess, cap_total});
    day = stop + days(1);
  }
  return out;
}

std::vector<DiurnaMonthSplit> settle_diurna_residue(std::vector<DiurnaMonthSplit> split,
                                                    const Decimal& granted_in) {
  if (split.empty()) return split;
  Decimal sum;
  for (const auto& s : split) sum += s.nontax + s.excess;
  const Decimal residue = diurna_r2(diurna_r2(granted_in) - sum);
  DiurnaMonthSplit& last = split.back();
  Decimal nontax = diurna_r2(last.nontax + residue);
  // Never above the month's ceiling nor below zero; what does not fit is taxable.
  if (nontax > last.cap_total) nontax = last.cap_total;
  if (nontax < Decimal()) nontax = Decimal();
  last.excess = diurna_r2(last.excess + (last.nontax + residue - nontax));
  last.nontax = nontax;
  return split;
}

std::optional<std::uint32_t> count_delegation_days(std::string_view from, std::string_view to) {
  using namespace std::chrono;
  const auto first = util::parse_iso_date(from);
  const auto last = util::parse_iso_date(to);
  if (!first || !last || sys_days(*last) < sys_days(*first)) return std::nullopt;
  return static_cast<std::uint32_t>((sys_days(*last) - sys_days(*first)).count() + 1);
}

std::string write_diurna_breakdown_json(const std::vector<DiurnaBreakdownSegment>& segments) {
  util::Json out = util::Json::array();
  for (const auto& s : segments) {
    out.push_back({{"period", s.period}, {"nontax", s.nontax}, {"excess", s.excess}});
  }
  return out.dump();
}

std::vector<DiurnaBreakdownSegment> read_diurna_breakdown_json(std::string_view text) {
  const util::Json doc = util::parse_json(text);
  if (!doc.is_array()) throw AppError(ErrorKind::Json, std::string(kBadBreakdown));
  std::vector<DiurnaBreakdownSegment> out;
  for (const auto& item : doc) {
    auto member = [&](const char* key) {
      if (!item.is_object() || !item.contains(key) || !item[key].is_string()) {
        throw AppError(ErrorKind::Json, std::string(kBadBreakdown));
      }
      return item[key].get<std::string>();
    };
    out.push_back({member("period"), member("nontax"), member("excess")});
  }
  return out;
}

}  // namespace tovanel::domain
