#include "db/assets/register.hpp"

#include "db/row.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kAssetsRegisterColumns =
    "id, company_id, asset_code, account_id, description, valuation_class, supplier_id, "
    "supplier_name, date_of_acquisition, start_up_date, acquisition_cost, life_months, "
    "depreciation_method, depreciation_pct, disposal_date, active, created_at, updated_at, "
    "fiscal_method, is_new, subgroup";

const std::string kAssetsRegisterSelectById =
    std::string("SELECT ") + kAssetsRegisterColumns + " FROM fixed_assets WHERE id = ?1";
const std::string kAssetsRegisterQuery =
    std::string("SELECT ") + kAssetsRegisterColumns +
    " FROM fixed_assets WHERE company_id = ?1 AND (?2 IS NULL OR "
    "asset_code LIKE '%' || ?2 || '%' OR description LIKE '%' || ?2 || "
    "'%' OR account_id LIKE '%' || ?2 || '%') ORDER BY asset_code ASC "
    "LIMIT ?3 OFFSET ?4";

constexpr const char* kAssetsRegisterCodeTaken =
    "SELECT id FROM fixed_assets WHERE company_id = ?1 AND asset_code = ?2 LIMIT 1";
constexpr const char* kAssetsRegisterInsert =
    "INSERT INTO fixed_assets (id, company_id, asset_code, account_id, description, "
    "valuation_class, supplier_id, supplier_name, date_of_acquisition, start_up_date, "
    "acquisition_cost, life_months, depreciation_method, depreciation_pct, disposal_date, active, "
    "created_at, updated_at, fiscal_method, is_new, subgroup) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
    "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";
constexpr const char* kAssetsRegisterUpdate =
    "UPDATE fixed_assets SET asset_code = ?3, account_id = ?4, description = ?5, "
    "date_of_acquisition = ?6, start_up_date = ?7, acquisition_cost = ?8, life_months = ?9, "
    "depreciation_method = ?10, disposal_date = ?11, active = ?12, updated_at = ?13, "
    "fiscal_method = ?14, is_new = ?15, subgroup = ?16 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kCountDepreciation =
    "SELECT COUNT(*) FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2";
constexpr const char* kCountRevaluations =
    "SELECT COUNT(*) FROM asset_revaluations WHERE company_id = ?1 AND asset_id = ?2";
constexpr const char* kAssetsRegisterDelete =
    "DELETE FROM fixed_assets WHERE id = ?1 AND company_id = ?2";

FixedAsset read_asset(const Statement& st) {
  FixedAsset a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.asset_code = text(st, 2, "asset_code");
  a.account_id = text(st, 3, "account_id");
  a.description = text(st, 4, "description");
  a.valuation_class = text(st, 5, "valuation_class");
  a.supplier_id = text(st, 6, "supplier_id");
  a.supplier_name = text(st, 7, "supplier_name");
  a.date_of_acquisition = text(st, 8, "date_of_acquisition");
  a.start_up_date = text(st, 9, "start_up_date");
  a.acquisition_cost = text(st, 10, "acquisition_cost");
  a.life_months = int64(st, 11, "life_months");
  a.depreciation_method = text(st, 12, "depreciation_method");
  a.depreciation_pct = text(st, 13, "depreciation_pct");
  a.disposal_date = st.optional_text(14);
  a.active = flag(st, 15, "active");
  a.created_at = int64(st, 16, "created_at");
  a.updated_at = int64(st, 17, "updated_at");
  a.fiscal_method = st.optional_text(18);
  a.is_new = flag(st, 19, "is_new");
  a.subgroup = st.optional_text(20);
  return a;
}

std::vector<FixedAsset> run_query(Connection& conn, std::string_view company_id,
                                  const std::optional<std::string>& search,
                                  std::optional<std::int64_t> limit,
                                  std::optional<std::int64_t> offset) {
  auto st = conn.prepare(kAssetsRegisterQuery);
  st.bind(1, company_id);
  if (search && !search->empty())
    st.bind(2, *search);
  else
    st.bind_null(2);
  st.bind(3, limit.value_or(-1)).bind(4, offset.value_or(0));
  std::vector<FixedAsset> out;
  while (st.step()) out.push_back(read_asset(st));
  return out;
}

std::int64_t assets_register_count(Connection& conn, const char* sql, std::string_view company_id,
                                   std::string_view asset_id) {
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, asset_id);
  st.step();
  return st.int64(0);
}

}  // namespace

FixedAsset fetch_fixed_asset(Connection& conn, std::string_view company_id,
                             std::string_view asset_id) {
  auto st = conn.prepare(kAssetsRegisterSelectById);
  st.bind(1, asset_id);
  if (!st.step()) throw AppError::not_found();
  FixedAsset a = read_asset(st);
  if (a.company_id != company_id) throw AppError::not_found();
  return a;
}

FixedAsset fetch_fixed_asset(Pool& pool, std::string_view company_id, std::string_view asset_id) {
  auto conn = pool.acquire();
  return fetch_fixed_asset(*conn, company_id, asset_id);
}

std::vector<FixedAsset> query_fixed_assets(Pool& pool, std::string_view company_id,
                                           const std::optional<std::string>& search,
                                           std::optional<std::int64_t> limit,
                                           std::optional<std::int64_t> offset) {
  auto conn = pool.acquire();
  return run_query(*conn, company_id, search, limit, offset);
}

std::vector<FixedAsset> query_fixed_assets(Connection& conn, std::string_view company_id) {
  return run_query(conn, company_id, std::nullopt, std::nullopt, std::nullopt);
}

bool fixed_asset_code_taken(Pool& pool, std::string_view company_id, std::string_view code) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kAssetsRegisterCodeTaken);
  st.bind(1, company_id).bind(2, code);
  return st.step();
}

void insert_fixed_asset(Pool& pool, const FixedAsset& a) {
  auto conn = pool.acquire();
  conn->prepare(kAssetsRegisterInsert)
      .bind(1, a.id)
      .bind(2, a.company_id)
      .bind(3, a.asset_code)
      .bind(4, a.account_id)
      .bind(5, a.description)
      .bind(6, a.valuation_class)
      .bind(7, a.supplier_id)
      .bind(8, a.supplier_name)
      .bind(9, a.date_of_acquisition)
      .bind(10, a.start_up_date)
      .bind(11, a.acquisition_cost)
      .bind(12, a.life_months)
      .bind(13, a.depreciation_method)
      .bind(14, a.depreciation_pct)
      .bind(15, a.disposal_date)
      .bind(16, a.active)
      .bind(17, a.created_at)
      .bind(18, a.updated_at)
      .bind(19, a.fiscal_method)
      .bind(20, a.is_new)
      .bind(21, a.subgroup)
      .exec();
}

void update_fixed_asset_row(Pool& pool, const FixedAsset& a) {
  auto conn = pool.acquire();
  conn->prepare(kAssetsRegisterUpdate)
      .bind(1, a.id)
      .bind(2, a.company_id)
      .bind(3, a.asset_code)
      .bind(4, a.account_id)
      .bind(5, a.description)
      .bind(6, a.date_of_acquisition)
      .bind(7, a.start_up_date)
      .bind(8, a.acquisition_cost)
      .bind(9, a.life_months)
      .bind(10, a.depreciation_method)
      .bind(11, a.disposal_date)
      .bind(12, a.active)
      .bind(13, a.updated_at)
      .bind(14, a.fiscal_method)
      .bind(15, a.is_new)
      .bind(16, a.subgroup)
      .exec();
}

bool fixed_asset_has_records(Pool& pool, std::string_view company_id, std::string_view asset_id) {
  auto conn = pool.acquire();
  return assets_register_count(*conn, kCountDepreciation, company_id, asset_id) > 0 ||
         assets_register_count(*conn, kCountRevaluations, company_id, asset_id) > 0;
}

bool delete_fixed_asset_row(Pool& pool, std::string_view company_id, std::string_view asset_id) {
  auto conn = pool.acquire();
  return conn->prepare(kAssetsRegisterDelete).bind(1, asset_id).bind(2, company_id).exec() > 0;
}

}  // namespace tovanel::db
