#pragma once
// The fixed-asset register: one fixed_assets row per asset of a company.
//
// The rows are written as the caller built them; the checks of a creation or an update are
// the command's. Errors: NotFound (no asset of the company with the id), Database (SQL,
// including the unique asset code of a company).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/assets/depreciation.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

FixedAsset fetch_fixed_asset(Pool& pool, std::string_view company_id, std::string_view asset_id);
FixedAsset fetch_fixed_asset(Connection& conn, std::string_view company_id,
                             std::string_view asset_id);

// The company's assets by code (byte order); `search` matches code, description or account.
std::vector<FixedAsset> query_fixed_assets(Pool& pool, std::string_view company_id,
                                           const std::optional<std::string>& search,
                                           std::optional<std::int64_t> limit,
                                           std::optional<std::int64_t> offset);
std::vector<FixedAsset> query_fixed_assets(Connection& conn, std::string_view company_id);

bool fixed_asset_code_taken(Pool& pool, std::string_view company_id, std::string_view code);

void insert_fixed_asset(Pool& pool, const FixedAsset& asset);
// Writes the columns an update may change.
void update_fixed_asset_row(Pool& pool, const FixedAsset& asset);

// Depreciation rows and revaluations of the asset, for the deletion guard.
bool fixed_asset_has_records(Pool& pool, std::string_view company_id, std::string_view asset_id);
bool delete_fixed_asset_row(Pool& pool, std::string_view company_id, std::string_view asset_id);

}  // namespace tovanel::db
