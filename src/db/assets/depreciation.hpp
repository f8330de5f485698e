#pragma once
// The depreciation calculation: the four methods, their yearly schedules, the depreciation
// accumulated through a month, the accumulated-depreciation account of an asset account, the
// method check and the super-accelerated eligibility rule. Pure functions of their arguments;
// amounts are exact decimals, rounded to 2 decimals with halves away from zero where stated.
//
//   auto s = annual_depreciation_schedule("degresiva", Decimal(10000), 5);
//     -> 3000.00, 2100.00, 1633.33, 1633.33, 1633.34
//
// Errors: Validation with the Romanian message of the failed rule (schedules, method,
// eligibility). parse_ym never fails: an unreadable date logs a warning and gives (0, 1).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

// One fixed_assets row.
struct FixedAsset {
  std::string id;
  std::string company_id;
  std::string asset_code;
  std::string account_id;
  std::string description;
  std::string valuation_class;
  std::string supplier_id;
  std::string supplier_name;
  std::string date_of_acquisition;
  std::string start_up_date;
  std::string acquisition_cost;
  std::int64_t life_months = 60;
  std::string depreciation_method;
  std::string depreciation_pct;
  std::optional<std::string> disposal_date;
  bool active = true;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::string> fiscal_method;
  bool is_new = true;
  std::optional<std::string> subgroup;
};

// The asset data of a creation or an update.
struct FixedAssetInput {
  std::string asset_code;
  std::optional<std::string> account_id;
  std::string description;
  std::optional<std::string> valuation_class;
  std::optional<std::string> supplier_id;
  std::optional<std::string> supplier_name;
  std::string date_of_acquisition;
  std::optional<std::string> start_up_date;
  std::string acquisition_cost;
  std::optional<std::int64_t> life_months;
  std::optional<std::string> depreciation_method;
  std::optional<std::string> depreciation_pct;
  std::optional<std::string> disposal_date;
  std::optional<bool> active;
  std::optional<std::string> fiscal_method;
  std::optional<bool> is_new;
  std::optional<std::string> subgroup;
};

// Figures that replace the asset's own after a revaluation: depreciation is counted from
// the month after `start_month_index` over the remaining `life_months`.
struct DepreciationBasis {
  std::string method;
  Decimal base;
  std::int64_t start_month_index = 0;
  std::int64_t life_months = 0;
};

struct YearMonth {
  std::int64_t year = 0;
  std::uint32_t month = 1;
};

// Year and month of "YYYY-MM..." (the day is ignored; the month is not range-checked).
YearMonth parse_ym(std::string_view date);
// year × 12 + month of parse_ym.
std::int64_t month_index(std::string_view date);

// Trimmed exact decimal, or nullopt when the text is no number.
std::optional<Decimal> read_decimal(std::string_view text);
// The same, 0 for an unreadable text.
Decimal decimal_or_zero(std::string_view text);

bool is_depreciation_method(std::string_view name);
void validate_depreciation_method(std::string_view name);
void check_super_accelerated_eligibility(const FixedAssetInput& input);

std::string depreciation_account_for(std::string_view account_code);

using Schedule = std::vector<Decimal>;
Schedule degressive_schedule(const Decimal& base, std::int64_t years);
Schedule accelerated_schedule(const Decimal& base, std::int64_t years);
Schedule super_accelerated_schedule(const Decimal& base, std::int64_t years);
Schedule annual_depreciation_schedule(std::string_view method, const Decimal& base,
                                      std::int64_t years);
Decimal sum_schedule_to_month(const Schedule& schedule, std::int64_t full_years,
                              std::int64_t extra_months, const Decimal& base);

// Depreciation accumulated through the month of `target` (that month included), on the
// basis when it has a base and a life, else on the asset's own figures. Nothing is added
// from the month of the asset's disposal on.
Decimal accumulated_depreciation_to(const FixedAsset& asset, std::string_view target,
                                    const std::optional<DepreciationBasis>& basis);

}  // namespace tovanel::db
