#include "commands/assets/capital_goods.hpp"

#include "db/assets/capital_goods.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(CapitalGood, id, company_id, asset_id, description, kind, acquisition_date,
                    base_value, vat_deducted, adjustment_years, initial_deduction_pct, status,
                    disposed_date, notes, created_at, updated_at, purchase_vat)
TOVANEL_JSON_RECORD(CapitalGoodAdjustment, id, company_id, capital_good_id, year, new_deduction_pct,
                    adjustment_amount, period, posted, notes, created_at)
TOVANEL_JSON_RECORD(CreateCapitalGoodInput, company_id, asset_id, description, kind,
                    acquisition_date, base_value, vat_deducted, purchase_vat, initial_deduction_pct,
                    notes)
TOVANEL_JSON_RECORD(RecordAdjustmentInput, company_id, capital_good_id, year, new_deduction_pct,
                    period, notes)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CapitalGoodsCreateArgs {
  db::CreateCapitalGoodInput input;
};
TOVANEL_JSON_RECORD(CapitalGoodsCreateArgs, input)

struct RecordArgs {
  db::RecordAdjustmentInput input;
};
TOVANEL_JSON_RECORD(RecordArgs, input)

struct CapitalGoodsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CapitalGoodsCompanyArgs, company_id)

struct CapitalGoodsKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(CapitalGoodsKeyArgs, id, company_id)

struct GoodArgs {
  std::string capital_good_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(GoodArgs, capital_good_id, company_id)

struct CapitalGoodsPeriodArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(CapitalGoodsPeriodArgs, company_id, period)

db::CapitalGood create_capital_good(const AppState& state, const CapitalGoodsCreateArgs& args) {
  return db::create_capital_good(state.pool(), args.input);
}

std::vector<db::CapitalGood> list_capital_goods(const AppState& state,
                                                const CapitalGoodsCompanyArgs& args) {
  return db::list_capital_goods(state.pool(), args.company_id);
}

void delete_capital_good(const AppState& state, const CapitalGoodsKeyArgs& args) {
  db::delete_capital_good(state.pool(), args.id, args.company_id);
}

db::CapitalGoodAdjustment record_capital_good_adjustment(const AppState& state,
                                                         const RecordArgs& args) {
  return db::record_capital_good_adjustment(state.pool(), args.input);
}

std::vector<db::CapitalGoodAdjustment> list_capital_good_adjustments(const AppState& state,
                                                                     const GoodArgs& args) {
  return db::list_capital_good_adjustments(state.pool(), args.capital_good_id, args.company_id);
}

std::int64_t capital_good_period_adjustment(const AppState& state,
                                            const CapitalGoodsPeriodArgs& args) {
  return db::sum_capital_good_adjustments(state.pool(), args.company_id, args.period, args.period);
}

}  // namespace

void register_capital_good_commands(CommandRegistry& registry) {
  registry.add("create_capital_good", create_capital_good);
  registry.add("list_capital_goods", list_capital_goods);
  registry.add("delete_capital_good", delete_capital_good);
  registry.add("record_capital_good_adjustment", record_capital_good_adjustment);
  registry.add("list_capital_good_adjustments", list_capital_good_adjustments);
  registry.add("capital_good_period_adjustment", capital_good_period_adjustment);
}

}  // namespace tovanel
