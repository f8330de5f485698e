#include "commands/assets/assets.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/assets/depreciation.hpp"
#include "db/assets/postings.hpp"
#include "db/assets/register.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(FixedAsset, id, company_id, asset_code, account_id, description,
                    valuation_class, supplier_id, supplier_name, date_of_acquisition, start_up_date,
                    acquisition_cost, life_months, depreciation_method, depreciation_pct,
                    disposal_date, active, created_at, updated_at, fiscal_method, is_new, subgroup)
TOVANEL_JSON_RECORD(FixedAssetInput, asset_code, account_id, description, valuation_class,
                    supplier_id, supplier_name, date_of_acquisition, start_up_date,
                    acquisition_cost, life_months, depreciation_method, depreciation_pct,
                    disposal_date, active, fiscal_method, is_new, subgroup)
TOVANEL_JSON_RECORD(DepreciationState, asset_id, asset_code, description, monthly_charge,
                    accumulated, book_value, expense_acct, amort_acct)
TOVANEL_JSON_RECORD(DepreciationRunResult, states, total_amount, posted, entry_date)
TOVANEL_JSON_RECORD(AssetRevaluation, id, company_id, asset_id, revaluation_date, fair_value,
                    prior_net_value, prior_cost, prior_accumulated, surplus_or_deficit,
                    reserve_movement, income_amount, expense_amount, method, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;

constexpr std::string_view kShortLife = "Durata de amortizare trebuie să fie de cel puțin 1 lună.";
constexpr std::string_view kAssetsBadAcquisition =
    "Data achiziției invalidă — folosiți formatul AAAA-LL-ZZ.";
constexpr std::string_view kAssetsBadDate = "{} invalidă — folosiți formatul AAAA-LL-ZZ.";
constexpr std::string_view kStartUpLabel = "Data punerii în funcțiune";
constexpr std::string_view kDisposalLabel = "Data scoaterii din uz";
constexpr std::string_view kAssetsCodeTaken =
    "Există deja un mijloc fix cu codul '{}' pentru această companie.";
constexpr std::string_view kBadCost = "Cost invalid — folosiți 1234.56.";
constexpr std::string_view kNegativeCost = "Costul nu poate fi negativ.";
constexpr std::string_view kHasRecords =
    "Mijlocul fix are înregistrări contabile (amortizări, reevaluări sau casare) — folosiți "
    "casarea, nu ștergerea.";
constexpr std::string_view kAssetsDeleteLocked =
    "Perioada {} este blocată ({lock}) — mijlocul fix nu poate fi șters.";

struct AssetRevaluationResult {
  db::AssetRevaluation revaluation;
  std::string reserve_movement;
  std::string income7558;
  std::string expense655;
};
TOVANEL_JSON_RECORD(AssetRevaluationResult, revaluation, reserve_movement, income7558, expense655)

struct FiscalScheduleRow {
  std::int64_t year = 0;
  std::string fiscal_amount;
  std::string book_amount;
  std::string temp_diff;
};
TOVANEL_JSON_RECORD(FiscalScheduleRow, year, fiscal_amount, book_amount, temp_diff)

struct AssetsCreateArgs {
  std::string company_id;
  db::FixedAssetInput input;
};
TOVANEL_JSON_RECORD(AssetsCreateArgs, company_id, input)

struct AssetsUpdateArgs {
  std::string id;
  std::string company_id;
  db::FixedAssetInput input;
};
TOVANEL_JSON_RECORD(AssetsUpdateArgs, id, company_id, input)

struct AssetsKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(AssetsKeyArgs, id, company_id)

struct AssetsListArgs {
  std::string company_id;
  std::optional<std::string> query;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};
TOVANEL_JSON_RECORD(AssetsListArgs, company_id, query, limit, offset)

struct RunArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(RunArgs, company_id, period_from, period_to)

struct RevalueArgs {
  std::string company_id;
  std::string asset_id;
  std::string fair_value;
  std::string revaluation_date;
};
TOVANEL_JSON_RECORD(RevalueArgs, company_id, asset_id, fair_value, revaluation_date)

struct ListRevaluationsArgs {
  std::string company_id;
  std::optional<std::string> asset_id;
};
TOVANEL_JSON_RECORD(ListRevaluationsArgs, company_id, asset_id)

struct DisposeArgs {
  std::string company_id;
  std::string asset_id;
  std::string disposal_date;
};
TOVANEL_JSON_RECORD(DisposeArgs, company_id, asset_id, disposal_date)

struct AssetArgs {
  std::string company_id;
  std::string asset_id;
};
TOVANEL_JSON_RECORD(AssetArgs, company_id, asset_id)

bool assets_real_date(std::string_view text) {
  return text.size() == 10 && util::parse_iso_date(text).has_value();
}

bool given(const std::optional<std::string>& text) { return text && !util::trim(*text).empty(); }

void check_dates(const db::FixedAssetInput& in) {
  if (!assets_real_date(in.date_of_acquisition))
    throw AppError::validation(std::string(kAssetsBadAcquisition));
  if (in.start_up_date && !in.start_up_date->empty() && !assets_real_date(*in.start_up_date))
    throw AppError::validation(fmt::format(fmt::runtime(kAssetsBadDate), kStartUpLabel));
  if (in.disposal_date && !in.disposal_date->empty() && !assets_real_date(*in.disposal_date))
    throw AppError::validation(fmt::format(fmt::runtime(kAssetsBadDate), kDisposalLabel));
}

// The cost as stored: the number as entered, without sign or leading zeros; nullopt for
// an empty text.
std::optional<std::string> read_cost(const std::string& text) {
  const std::string trimmed = util::trim(text);
  if (trimmed.empty()) return std::nullopt;
  const auto cost = Decimal::parse(trimmed);
  if (!cost) throw AppError::validation(std::string(kBadCost));
  if (cost->is_negative()) throw AppError::validation(std::string(kNegativeCost));
  return cost->to_string();
}

std::optional<std::string> trimmed_method(const std::optional<std::string>& method) {
  if (!method) return std::nullopt;
  return util::trim(*method);
}

db::FixedAsset create_fixed_asset(const AppState& state, const AssetsCreateArgs& args) {
  const auto& in = args.input;
  if (in.life_months && *in.life_months < 1) throw AppError::validation(std::string(kShortLife));
  // Stored trimmed: a method with blanks would pass here and then be skipped by the run.
  const std::string method = trimmed_method(in.depreciation_method).value_or("liniara");
  db::validate_depreciation_method(method);
  if (given(in.fiscal_method)) db::validate_depreciation_method(util::trim(*in.fiscal_method));
  if (method == "super_accelerata") db::check_super_accelerated_eligibility(in);
  check_dates(in);
  if (db::fixed_asset_code_taken(state.pool(), args.company_id, in.asset_code))
    throw AppError::validation(fmt::format(fmt::runtime(kAssetsCodeTaken), in.asset_code));
  const std::string cost = read_cost(in.acquisition_cost).value_or("0");

  db::FixedAsset a;
  a.id = util::uuid_v7();
  a.company_id = args.company_id;
  a.asset_code = in.asset_code;
  a.account_id = in.account_id.value_or("213");
  a.description = in.description;
  a.valuation_class = in.valuation_class.value_or("Corporala");
  a.supplier_id = in.supplier_id.value_or("0");
  a.supplier_name = in.supplier_name.value_or("");
  a.date_of_acquisition = in.date_of_acquisition;
  a.start_up_date = given(in.start_up_date) ? *in.start_up_date : in.date_of_acquisition;
  a.acquisition_cost = cost;
  a.life_months = in.life_months.value_or(60);
  a.depreciation_method = method;
  a.depreciation_pct = in.depreciation_pct.value_or("0.00");
  if (given(in.disposal_date)) a.disposal_date = in.disposal_date;
  a.active = in.active.value_or(true);
  a.created_at = a.updated_at = util::unix_seconds_now();
  if (given(in.fiscal_method)) a.fiscal_method = util::trim(*in.fiscal_method);
  a.is_new = in.is_new.value_or(true);
  a.subgroup = in.subgroup;
  db::insert_fixed_asset(state.pool(), a);
  return db::fetch_fixed_asset(state.pool(), args.company_id, a.id);
}

db::FixedAsset update_fixed_asset(const AppState& state, const AssetsUpdateArgs& args) {
  const auto& in = args.input;
  db::FixedAsset a = db::fetch_fixed_asset(state.pool(), args.company_id, args.id);
  // The same lower bound as a creation: a life of 0 months would charge nothing forever.
  if (in.life_months && *in.life_months < 1) throw AppError::validation(std::string(kShortLife));
  const auto method = trimmed_method(in.depreciation_method);
  if (method) db::validate_depreciation_method(*method);
  if (given(in.fiscal_method)) db::validate_depreciation_method(util::trim(*in.fiscal_method));
  const std::string new_method = method.value_or(a.depreciation_method);
  if (new_method == "super_accelerata" && a.depreciation_method != "super_accelerata")
    db::check_super_accelerated_eligibility(in);
  check_dates(in);
  if (auto cost = read_cost(in.acquisition_cost)) a.acquisition_cost = *cost;

  a.asset_code = in.asset_code;
  if (in.account_id) a.account_id = *in.account_id;
  a.description = in.description;
  a.date_of_acquisition = in.date_of_acquisition;
  if (given(in.start_up_date)) a.start_up_date = *in.start_up_date;
  if (in.life_months) a.life_months = *in.life_months;
  a.depreciation_method = new_method;
  if (given(in.disposal_date)) a.disposal_date = in.disposal_date;
  if (in.active) a.active = *in.active;
  a.updated_at = util::unix_seconds_now();
  if (in.fiscal_method) {
    if (given(in.fiscal_method))
      a.fiscal_method = util::trim(*in.fiscal_method);
    else
      a.fiscal_method.reset();
  }
  if (in.is_new) a.is_new = *in.is_new;
  if (in.subgroup) a.subgroup = in.subgroup;
  db::update_fixed_asset_row(state.pool(), a);
  return db::fetch_fixed_asset(state.pool(), args.company_id, args.id);
}

void delete_fixed_asset(const AppState& state, const AssetsKeyArgs& args) {
  const auto a = db::fetch_fixed_asset(state.pool(), args.company_id, args.id);
  if (db::fixed_asset_has_records(state.pool(), args.company_id, args.id) || a.disposal_date)
    throw AppError::validation(std::string(kHasRecords));
  const std::string month = a.date_of_acquisition.substr(0, 7);
  bool shaped = month.size() == 7 && month[4] == '-';
  for (std::size_t i = 0; shaped && i < month.size(); ++i)
    if (i != 4 && (month[i] < '0' || month[i] > '9')) shaped = false;
  if (!shaped) throw AppError::validation(std::string(kAssetsBadAcquisition));
  db::refuse_locked_booking(state.pool(), args.company_id, month, kAssetsDeleteLocked,
                            db::Booking::kLedger);
  if (!db::delete_fixed_asset_row(state.pool(), args.company_id, args.id))
    throw AppError::not_found();
}

std::vector<db::FixedAsset> list_fixed_assets(const AppState& state, const AssetsListArgs& args) {
  return db::query_fixed_assets(state.pool(), args.company_id, args.query, args.limit, args.offset);
}

db::DepreciationRunResult run_depreciation(const AppState& state, const RunArgs& args) {
  return db::run_depreciation(state.pool(), args.company_id, args.period_from, args.period_to);
}

AssetRevaluationResult revalue_fixed_asset(const AppState& state, const RevalueArgs& args) {
  auto r = db::revalue_asset(state.pool(), args.company_id, args.asset_id, args.fair_value,
                             args.revaluation_date);
  AssetRevaluationResult out{r, r.reserve_movement, r.income_amount, r.expense_amount};
  return out;
}

std::vector<db::AssetRevaluation> list_asset_revaluations(const AppState& state,
                                                          const ListRevaluationsArgs& args) {
  return db::list_asset_revaluations(state.pool(), args.company_id, args.asset_id);
}

void dispose_asset(const AppState& state, const DisposeArgs& args) {
  db::dispose_asset(state.pool(), args.company_id, args.asset_id, args.disposal_date);
}

std::vector<FiscalScheduleRow> get_asset_fiscal_schedule(const AppState& state,
                                                         const AssetArgs& args) {
  const auto a = db::fetch_fixed_asset(state.pool(), args.company_id, args.asset_id);
  const Decimal base = db::decimal_or_zero(a.acquisition_cost);
  if (base <= Decimal() || a.life_months <= 0) return {};
  const std::int64_t years = (a.life_months + 11) / 12;
  const auto book = db::annual_depreciation_schedule(a.depreciation_method, base, years);
  const std::string fiscal_method =
      a.fiscal_method && !a.fiscal_method->empty() ? *a.fiscal_method : a.depreciation_method;
  const auto fiscal = db::annual_depreciation_schedule(fiscal_method, base, years);
  std::vector<FiscalScheduleRow> rows;
  for (std::int64_t i = 0; i < years; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const Decimal f = at < fiscal.size() ? fiscal[at] : Decimal();
    const Decimal b = at < book.size() ? book[at] : Decimal();
    const auto money = [](const Decimal& v) {
      return v.to_string_fixed(2, util::RoundingMode::TowardZero);
    };
    rows.push_back({i + 1, money(f), money(b), money(f - b)});
  }
  return rows;
}

}  // namespace

void register_fixed_asset_commands(CommandRegistry& registry) {
  registry.add("create_fixed_asset", create_fixed_asset);
  registry.add("update_fixed_asset", update_fixed_asset);
  registry.add("delete_fixed_asset", delete_fixed_asset);
  registry.add("list_fixed_assets", list_fixed_assets);
  registry.add("run_depreciation", run_depreciation);
  registry.add("revalue_fixed_asset", revalue_fixed_asset);
  registry.add("list_asset_revaluations", list_asset_revaluations);
  registry.add("dispose_asset", dispose_asset);
  registry.add("get_asset_fiscal_schedule", get_asset_fiscal_schedule);
}

}  // namespace tovanel
