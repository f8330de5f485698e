#include "util/vat_rate_table.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

namespace tovanel::util {
namespace {

// The 9 % rate outlived the 2025 change only for housing contracted before it.
constexpr std::array<DatedVatRate, 6> kVatRates = {{
    {21, VatRateKind::Standard, "2025-08-01", ""},
    {19, VatRateKind::Standard, "2017-01-01", "2025-07-31"},
    {20, VatRateKind::Standard, "2016-01-01", "2016-12-31"},
    {11, VatRateKind::Reduced, "2025-08-01", ""},
    {9, VatRateKind::Reduced, "2016-01-01", "2026-07-31"},
    {5, VatRateKind::Reduced, "2016-01-01", "2025-07-31"},
}};

// Before every change: what a document without a date is checked against.
constexpr std::string_view kUndated = "2025-07-31";

// The documents the program takes are dated from this day on: the 20 % rate ended before it.
constexpr std::string_view kAcceptedFrom = "2017-01-01";

bool covers(const DatedVatRate& r, std::string_view date) {
  return date >= r.from && (r.to.empty() || date <= r.to);
}

// Rates are compared to the half of a thousandth, as typed rates carry at most two decimals.
bool same_rate(const Decimal& rate, const DatedVatRate& r) {
  const Decimal gap = rate - Decimal(r.percent);
  return gap.abs() * 1000 < Decimal(5);
}

}  // namespace

std::span<const DatedVatRate> vat_rate_table() { return kVatRates; }

std::optional<int> standard_vat_rate_on(std::string_view date) {
  date = date.substr(0, 10);
  for (const auto& r : kVatRates)
    if (r.kind == VatRateKind::Standard && covers(r, date)) return r.percent;
  return std::nullopt;
}

bool vat_rate_in_force(const Decimal& rate, std::string_view date) {
  if (rate.is_zero()) return true;
  date = date.empty() ? kUndated : date.substr(0, 10);
  for (const auto& r : kVatRates)
    if (same_rate(rate, r) && covers(r, date)) return true;
  return false;
}

std::string_view latest_vat_change_day() {
  // The first row is the standard rate in force now.
  return kVatRates.front().from;
}

bool vat_rate_in_force_from(const Decimal& rate, std::string_view date) {
  if (rate.is_zero()) return false;
  date = date.empty() ? kUndated : date.substr(0, 10);
  for (const auto& r : kVatRates)
    if (same_rate(rate, r) && (r.to.empty() || date <= r.to)) return true;
  return false;
}

std::span<const int> accepted_vat_rates() {
  static const std::vector<int> rates = [] {
    std::vector<int> out{0};
    for (const auto& r : kVatRates)
      if (r.to.empty() || r.to >= kAcceptedFrom) out.push_back(r.percent);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return rates;
}

const std::string& accepted_vat_rates_text() {
  static const std::string text = fmt::format("{}", fmt::join(accepted_vat_rates(), ", "));
  return text;
}

bool is_accepted_vat_percent(std::int64_t percent) {
  const auto rates = accepted_vat_rates();
  return std::find(rates.begin(), rates.end(), percent) != rates.end();
}

std::optional<std::string_view> vat_rate_last_day(int percent) {
  for (const auto& r : kVatRates)
    if (r.percent == percent) return r.to.empty() ? std::nullopt : std::optional(r.to);
  return std::nullopt;
}

ReducedRates reduced_vat_rates_on(std::string_view date) {
  date = date.substr(0, 10);
  ReducedRates out;
  for (const auto& r : kVatRates) {
    if (r.kind != VatRateKind::Reduced || !covers(r, date)) continue;
    if (out.first == 0)
      out.first = r.percent;
    else if (out.second == 0)
      out.second = r.percent;
  }
  return out;
}

}  // namespace tovanel::util
