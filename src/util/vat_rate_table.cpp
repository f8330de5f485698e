#include "util/vat_rate_table.hpp"

#include <array>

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

bool covers(const DatedVatRate& r, std::string_view date) {
  return date >= r.from && (r.to.empty() || date <= r.to);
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
  for (const auto& r : kVatRates) {
    const Decimal gap = rate - Decimal(r.percent);
    const bool same = gap.abs() * 1000 < Decimal(5);
    if (same && covers(r, date)) return true;
  }
  return false;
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
