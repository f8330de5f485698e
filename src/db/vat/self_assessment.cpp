#include "db/vat/self_assessment.hpp"

#include <array>

#include <fmt/format.h>

#include "error/app_error.hpp"

namespace tovanel::db::vat {
namespace {

using util::Decimal;

constexpr std::string_view kNoRateForDate =
    "Cota standard de TVA pentru data {} nu este cunoscută — autolichidarea TVA pentru {} nu "
    "poate fi calculată.";

struct StandardRate {
  std::string_view from;  // first day, inclusive
  std::int64_t percent;
};

// Latest first; each period runs until the day before the next one starts.
constexpr std::array<StandardRate, 3> kStandardRates = {{
    {"2025-08-01", 21},
    {"2017-01-01", 19},
    {"2016-01-01", 20},
}};

}  // namespace

std::optional<Decimal> standard_vat_rate_on(std::string_view date) {
  for (const auto& r : kStandardRates)
    if (date.substr(0, 10) >= r.from) return Decimal(r.percent);
  return std::nullopt;
}

std::optional<SelfAssessed> self_assess_vat(std::string_view category, const Decimal& rate,
                                            const Decimal& base_lei, const Decimal& vat_lei,
                                            std::string_view date, std::string_view document) {
  if (category != "AE" && category != "K") return std::nullopt;
  if (!vat_lei.is_zero() || base_lei.is_zero()) return std::nullopt;
  Decimal applied = rate;
  if (!(applied > Decimal())) {
    const auto standard = standard_vat_rate_on(date);
    if (!standard)
      throw AppError::validation(fmt::format(fmt::runtime(kNoRateForDate), date, document));
    applied = *standard;
  }
  const Decimal vat =
      (base_lei * applied / Decimal(100)).round_dp(2, util::RoundingMode::HalfAwayFromZero);
  return SelfAssessed{applied, vat};
}

}  // namespace tovanel::db::vat
