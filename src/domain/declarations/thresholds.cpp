#include "domain/declarations/thresholds.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kNoRow =
    "Nu există un prag {} înregistrat pentru data {} — actualizați tabelul pragurilor.";

struct ThresholdsRow {
  Threshold which;
  std::string_view from;  // inclusive
  std::string_view to;    // inclusive; empty is open-ended
  std::int64_t lei;
};

constexpr std::array<ThresholdsRow, 4> kThresholdsTable = {{
    {Threshold::CashVatCeiling, "2017-01-01", "2025-12-31", 4'500'000},
    {Threshold::CashVatCeiling, "2026-01-01", "2026-12-31", 5'000'000},
    {Threshold::CashVatCeiling, "2027-01-01", "", 5'500'000},
    {Threshold::Intrastat, "2022-01-01", "", 1'000'000},
}};

std::string_view thresholds_name_of(Threshold which) {
  return which == Threshold::CashVatCeiling ? "de TVA la încasare" : "Intrastat";
}

}  // namespace

std::int64_t threshold_on(Threshold which, std::string_view date) {
  for (const auto& row : kThresholdsTable) {
    if (row.which != which || date < row.from) continue;
    if (!row.to.empty() && date.substr(0, 10) > row.to) continue;
    return row.lei;
  }
  throw AppError::validation(fmt::format(kNoRow, thresholds_name_of(which), date));
}

}  // namespace tovanel::domain
