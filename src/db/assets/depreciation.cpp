#include "db/assets/depreciation.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDepreciationLogTarget = "zelvoran_desktop_lib::db::assets";
constexpr std::string_view kBadYm =
    "parse_ym: dată invalidă pe un mijloc fix — folosesc (0,1); verificați datele activului";
constexpr std::string_view kBadMethod =
    "Metodă de amortizare nesuportată: '{}'. Valori acceptate: liniara, degresiva, accelerata, "
    "super_accelerata.";
constexpr std::string_view kSuperNotNew =
    "Super-accelerată (OUG 8/2026) se aplică doar activelor NOI (is_new = true).";
constexpr std::string_view kSuperSubgroup =
    "Super-accelerată (OUG 8/2026) se aplică doar activelor din subgrupa 2.1 (HG 2139/2004).";
constexpr std::string_view kSuperYear =
    "Super-accelerată (OUG 8/2026) se aplică doar activelor puse în funcțiune în 2026.";
constexpr std::string_view kDegressiveShort = "Metoda degresivă nu se aplică pentru DNU < 2 ani.";
constexpr std::string_view kAcceleratedShort =
    "DNU trebuie să fie ≥ 1 an pentru amortizarea accelerată.";
constexpr std::string_view kSuperShort =
    "DNU trebuie să fie ≥ 1 an pentru amortizarea super-accelerată.";
constexpr std::string_view kLinearShort = "DNU trebuie să fie ≥ 1 an.";

// The year of start-up the super-accelerated method is open to.
constexpr std::int64_t kSuperAcceleratedYear = 2026;

using util::RoundingMode;

Decimal depreciation_round2(const Decimal& value) {
  return value.round_dp(2, RoundingMode::HalfAwayFromZero);
}
Decimal depreciation_money2(const Decimal& value) {
  return value.rescale(2, RoundingMode::HalfAwayFromZero);
}

template <class T>
std::optional<T> read_unsigned_piece(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (char c : piece)
    if (c < '0' || c > '9') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

Schedule first_year_schedule(const Decimal& base, std::int64_t years, const Decimal& share,
                             std::string_view too_short) {
  if (years < 1) throw AppError::validation(std::string(too_short));
  const Decimal first = depreciation_round2(base * share);
  const Decimal rest = base - first;
  if (years == 1) return {first + rest};
  Schedule out{first};
  const Decimal per_year = depreciation_round2(rest / Decimal(years - 1));
  for (std::int64_t y = 2; y < years; ++y) out.push_back(per_year);
  out.push_back(rest - per_year * Decimal(years - 2));
  return out;
}

}  // namespace

YearMonth parse_ym(std::string_view date) {
  const auto first = date.find('-');
  if (first != std::string_view::npos) {
    const std::string_view year_text = date.substr(0, first);
    std::string_view month_text = date.substr(first + 1);
    month_text = month_text.substr(0, month_text.find('-'));
    const auto year = read_unsigned_piece<std::int64_t>(year_text);
    const auto month = read_unsigned_piece<std::uint32_t>(month_text);
    if (year && month) return {*year, *month};
  }
  log::warn(kDepreciationLogTarget, kBadYm, {{"date", std::string(date)}});
  return {0, 1};
}

std::int64_t month_index(std::string_view date) {
  const YearMonth ym = parse_ym(date);
  return ym.year * 12 + static_cast<std::int64_t>(ym.month);
}

std::optional<Decimal> read_decimal(std::string_view text) {
  return Decimal::parse(util::trim(text));
}

Decimal decimal_or_zero(std::string_view text) { return read_decimal(text).value_or(Decimal()); }

bool is_depreciation_method(std::string_view name) {
  return name == "liniara" || name == "degresiva" || name == "accelerata" ||
         name == "super_accelerata";
}

void validate_depreciation_method(std::string_view name) {
  if (!is_depreciation_method(name))
    throw AppError::validation(fmt::format(fmt::runtime(kBadMethod), name));
}

void check_super_accelerated_eligibility(const FixedAssetInput& input) {
  if (input.is_new.has_value() && !*input.is_new)
    throw AppError::validation(std::string(kSuperNotNew));
  if (!input.subgroup || util::trim(*input.subgroup) != "2.1")
    throw AppError::validation(std::string(kSuperSubgroup));
  const std::string& date = input.start_up_date && !input.start_up_date->empty()
                                ? *input.start_up_date
                                : input.date_of_acquisition;
  if (parse_ym(date).year != kSuperAcceleratedYear)
    throw AppError::validation(std::string(kSuperYear));
}

std::string depreciation_account_for(std::string_view account_code) {
  const std::string_view head =
      account_code.substr(0, std::min<std::size_t>(3, account_code.size()));
  if (head == "212") return "2812";
  if (head == "214") return "2814";
  if (head == "205") return "2805";
  if (head == "208") return "2808";
  return "2813";
}

Schedule degressive_schedule(const Decimal& base, std::int64_t years) {
  if (years < 2) throw AppError::validation(std::string(kDegressiveShort));
  // The law's rate is the straight-line rate 1 / years, unrounded, times the coefficient:
  // eight years give 12.5 % × 2 = 25 %, not a rate rounded to 13 % first.
  const Decimal coefficient = years <= 5    ? Decimal::from_scaled(15, 1)
                              : years <= 10 ? Decimal(2)
                                            : Decimal::from_scaled(25, 1);
  Schedule out;
  Decimal net = base;
  for (std::int64_t c = 1; c <= years; ++c) {
    const Decimal degressive = depreciation_money2(net * coefficient / Decimal(years));
    const Decimal linear = depreciation_money2(net / Decimal(years - c + 1));
    if (degressive > linear) {
      out.push_back(degressive);
      net -= degressive;
      continue;
    }
    for (std::int64_t y = c; y < years; ++y) out.push_back(linear);
    out.push_back(net - linear * Decimal(years - c));
    return out;
  }
  if (!net.is_zero()) out.back() += net;
  return out;
}

Schedule accelerated_schedule(const Decimal& base, std::int64_t years) {
  return first_year_schedule(base, years, Decimal::from_scaled(5, 1), kAcceleratedShort);
}

Schedule super_accelerated_schedule(const Decimal& base, std::int64_t years) {
  return first_year_schedule(base, years, Decimal::from_scaled(65, 2), kSuperShort);
}

Schedule annual_depreciation_schedule(std::string_view method, const Decimal& base,
                                      std::int64_t years) {
  if (method == "degresiva") return degressive_schedule(base, years);
  if (method == "accelerata") return accelerated_schedule(base, years);
  if (method == "super_accelerata") return super_accelerated_schedule(base, years);
  if (years < 1) throw AppError::validation(std::string(kLinearShort));
  const Decimal per_year = depreciation_round2(base / Decimal(years));
  Schedule out(static_cast<std::size_t>(years), per_year);
  out.back() += base - per_year * Decimal(years);
  return out;
}

Decimal sum_schedule_to_month(const Schedule& schedule, std::int64_t full_years,
                              std::int64_t extra_months, const Decimal& base) {
  if (schedule.empty()) return Decimal();
  if (full_years >= static_cast<std::int64_t>(schedule.size())) return base;
  Decimal sum;
  for (std::int64_t i = 0; i < full_years; ++i) sum += schedule[static_cast<std::size_t>(i)];
  if (extra_months > 0)
    sum += depreciation_round2(schedule[static_cast<std::size_t>(full_years)] *
                               Decimal(extra_months) / Decimal(12));
  return std::min(sum, base);
}

Decimal accumulated_depreciation_to(const FixedAsset& asset, std::string_view target,
                                    const std::optional<DepreciationBasis>& basis) {
  Decimal base;
  std::string_view method;
  std::int64_t start = 0;
  std::int64_t life = 0;
  if (basis && basis->base > Decimal() && basis->life_months > 0) {
    base = basis->base;
    method = basis->method;
    start = basis->start_month_index;
    life = basis->life_months;
  } else {
    base = decimal_or_zero(asset.acquisition_cost);
    method = asset.depreciation_method;
    start = month_index(asset.start_up_date);
    life = asset.life_months;
    if (base <= Decimal() || life <= 0) return Decimal();
  }
  std::int64_t target_index = month_index(target);
  if (asset.disposal_date)
    target_index = std::min(target_index, month_index(*asset.disposal_date) - 1);
  const std::int64_t months = target_index - start;
  if (months <= 0) return Decimal();
  if (months >= life) return base;
  if (method == "degresiva" || method == "accelerata" || method == "super_accelerata") {
    try {
      const Schedule s = annual_depreciation_schedule(method, base, (life + 11) / 12);
      return sum_schedule_to_month(s, months / 12, months % 12, base);
    } catch (const AppError&) {
      // A degressive life of a year or less has no schedule: straight-line instead.
    }
  }
  return Decimal(months) * depreciation_round2(base / Decimal(life));
}

}  // namespace tovanel::db
