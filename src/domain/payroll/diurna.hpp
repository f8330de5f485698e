#pragma once
// The delegation per diem: the non-taxable part is, per day, the smaller of the company's
// daily ceiling (limit A) and three base salaries over the month's working days (limit B);
// the rest is income that payroll adds to the month's salary.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/decimal.hpp"

namespace tovanel::domain {

struct DiurnaCalc {
  std::string diurna_acordata;
  std::string diurna_neimpozabila;
  std::string diurna_impozabila;
  std::string limit_a_zi;
  std::string limit_b_zi;
  std::string cap_zi;
  std::uint32_t working_days_used = 0;
};

struct DiurnaMonthSplit {
  std::string period;
  util::Decimal nontax;
  util::Decimal excess;
  util::Decimal cap_total;  // the month's non-taxable bound: cap × its delegation days
};

struct DiurnaBreakdownSegment {
  std::string period;
  std::string nontax;
  std::string excess;
};

// Limit A: the stored ceiling when it is a positive decimal, else 2.5 × the internal per diem.
util::Decimal diurna_daily_ceiling(const util::Decimal& internal,
                                   const std::optional<std::string>& stored_ceiling);

DiurnaCalc calc_diurna_month(const util::Decimal& granted, std::uint32_t days,
                             const util::Decimal& salary, std::int32_t year, std::uint32_t month,
                             const util::Decimal& internal,
                             const std::optional<std::string>& stored_ceiling);

// One segment per calendar month of [from, to] (real YYYY-MM-DD dates, from <= to); empty
// otherwise.
std::vector<DiurnaMonthSplit> split_diurna_by_month(
    std::string_view from, std::string_view to, const util::Decimal& daily,
    const util::Decimal& salary, const util::Decimal& internal,
    const std::optional<std::string>& stored_ceiling);

// The split of a granted total: the rounding residue of the daily amount goes to the last
// month's non-taxable part while that stays within its bound, the rest to its excess, so
// the segments add up to the granted total exactly.
std::vector<DiurnaMonthSplit> settle_diurna_residue(std::vector<DiurnaMonthSplit> split,
                                                    const util::Decimal& granted);

// Calendar days from `from` to `to`, both included; nullopt for unreal dates or from > to.
std::optional<std::uint32_t> count_delegation_days(std::string_view from, std::string_view to);

std::string write_diurna_breakdown_json(const std::vector<DiurnaBreakdownSegment>& segments);
// AppError (Json) when the text is not an array of such segments.
std::vector<DiurnaBreakdownSegment> read_diurna_breakdown_json(std::string_view text);

}  // namespace tovanel::domain
