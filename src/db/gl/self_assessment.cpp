#include "db/gl/self_assessment.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr std::string_view kNoRateForDate =
    "Cota standard de TVA pentru data {} nu este cunoscută — autolichidarea TVA pentru {} nu "
    "poate fi calculată.";

// The other member states, by the prefix of their VAT codes (Greece EL) and, for Greece,
// by its country code as well.
constexpr std::array<std::string_view, 27> kMemberStates = {
    "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "EL", "GR", "HU",
    "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "SK", "SI", "ES", "SE"};

bool member_state(std::string_view code) {
  return std::find(kMemberStates.begin(), kMemberStates.end(), code) != kMemberStates.end();
}

}  // namespace

std::optional<Decimal> standard_vat_rate_on(std::string_view date) {
  const auto percent = util::standard_vat_rate_on(date);
  if (!percent) return std::nullopt;
  return Decimal(*percent);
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

bool foreign_eu_code(std::string_view cui) {
  std::size_t i = 0;
  while (i < cui.size() && (cui[i] == ' ' || cui[i] == '\t')) ++i;
  if (cui.size() < i + 3) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const char a = cui[i], b = cui[i + 1];
  if (!letter(a) || !letter(b)) return false;
  const bool ro = (a == 'R' || a == 'r') && (b == 'O' || b == 'o');
  return !ro;
}

SelfAssessedKind self_assessed_kind(std::string_view category, std::string_view issuer_cui,
                                    std::string_view intra_eu_kind) {
  const bool services = intra_eu_kind == "services";
  if (category == "K") return services ? SelfAssessedKind::EuServices : SelfAssessedKind::EuGoods;
  if (category != "AE") return SelfAssessedKind::None;
  if (!foreign_eu_code(issuer_cui)) return SelfAssessedKind::Domestic;
  return services ? SelfAssessedKind::EuServices : SelfAssessedKind::EuGoods;
}

bool member_state_code(std::string_view cui) {
  const std::string code = util::ascii_upper(util::trim(cui));
  return code.size() > 2 && member_state(code.substr(0, 2));
}

std::string supplied_category(std::string_view category, std::string_view customer_cui,
                              std::string_view customer_country) {
  if (category != "AE") return std::string(category);
  const bool established = !util::trim(customer_cui).empty() &&
                           member_state(util::ascii_upper(util::trim(customer_country)));
  return member_state_code(customer_cui) || established ? "K" : "AE";
}

}  // namespace tovanel::db
