#pragma once
// The fixed-asset writers that post to the ledger: the monthly depreciation run, the
// revaluation to fair value and the disposal. Each writes its own rows and its notes in one
// transaction, so a refusal or a failure leaves neither behind.
//
//   auto r = db::run_depreciation(pool, "c1", "2025-03-01", "2025-03-31");
//
// A month keeps one DEPREC note, whatever date pair ran it; a later disposal that takes an
// asset's charge out of a month already run rebuilds that month's note from its register.
// Errors: Validation (dates, amounts, locked months, a second fair value for a date),
// NotFound (asset), Other (unbalanced note), Database (SQL).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct DepreciationState {
  std::string asset_id;
  std::string asset_code;
  std::string description;
  std::string monthly_charge;
  std::string accumulated;
  std::string book_value;
  std::string expense_acct;
  std::string amort_acct;
};

struct DepreciationRunResult {
  std::vector<DepreciationState> states;
  std::string total_amount;
  bool posted = false;
  std::string entry_date;
};

// Charges the month of `period_from` for every asset of the company.
DepreciationRunResult run_depreciation(Pool& pool, std::string_view company_id,
                                       std::string_view period_from, std::string_view period_to);

struct AssetRevaluation {
  std::string id;
  std::string company_id;
  std::string asset_id;
  std::string revaluation_date;
  std::string fair_value;
  std::string prior_net_value;
  std::string prior_cost;
  std::string prior_accumulated;
  std::string surplus_or_deficit;
  std::string reserve_movement;
  std::string income_amount;
  std::string expense_amount;
  std::string method;
  std::int64_t created_at = 0;
};

// Brings the asset to `fair_value` at `date` by the net-value method. The same call again
// answers the stored row; another fair value for a date already revalued is refused.
AssetRevaluation revalue_asset(Pool& pool, std::string_view company_id, std::string_view asset_id,
                               std::string_view fair_value, std::string_view date);

// The company's revaluations newest first, or one asset's oldest first.
std::vector<AssetRevaluation> list_asset_revaluations(Pool& pool, std::string_view company_id,
                                                      const std::optional<std::string>& asset_id);

// Takes the asset out of use at `date`: disposal note, reserve realisation and the mark.
void dispose_asset(Pool& pool, std::string_view company_id, std::string_view asset_id,
                   std::string_view date);

}  // namespace tovanel::db
