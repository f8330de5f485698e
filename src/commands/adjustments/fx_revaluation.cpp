#include "commands/adjustments/fx_revaluation.hpp"

#include "db/adjustments/fx_revaluation.hpp"
#include "net/bnr_rates.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(FxRevaluationResult, period, rows_posted, total_favorable, total_unfavorable,
                    net_diff, gl_source_id, month_end_date, treasury_rows_posted,
                    treasury_favorable, treasury_unfavorable)
TOVANEL_JSON_RECORD(FxRevaluation, id, company_id, period, invoice_id, invoice_kind, currency,
                    foreign_outstanding, month_end_rate, prior_rate, revalued_lei, prior_lei,
                    diff_lei, created_at)
TOVANEL_JSON_RECORD(FxTreasuryRevaluation, id, company_id, period, treasury_kind, account_ref,
                    gl_account, currency, foreign_balance, month_end_rate, prior_lei, revalued_lei,
                    diff_lei, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct FxRevaluationPeriodArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(FxRevaluationPeriodArgs, company_id, period)

util::Decimal month_end_rate(std::string_view currency, std::string_view date) {
  try {
    return net::fetch_month_end_rate(currency, date);
  } catch (const net::BnrNotPublished& e) {
    throw db::RateNotPublished(e.text());
  }
}

db::FxRevaluationResult compute_fx_revaluation(const AppState& state,
                                               const FxRevaluationPeriodArgs& args) {
  return db::compute_fx_revaluation(state.pool(), args.company_id, args.period, month_end_rate);
}

std::vector<db::FxRevaluation> list_fx_revaluations(const AppState& state,
                                                    const FxRevaluationPeriodArgs& args) {
  return db::list_fx_revaluations(state.pool(), args.company_id, args.period);
}

std::vector<db::FxTreasuryRevaluation> list_fx_treasury_revaluations(
    const AppState& state, const FxRevaluationPeriodArgs& args) {
  return db::list_fx_treasury_revaluations(state.pool(), args.company_id, args.period);
}

}  // namespace

void register_fx_revaluation_commands(CommandRegistry& registry) {
  registry.add("compute_fx_revaluation", compute_fx_revaluation);
  registry.add("list_fx_revaluations", list_fx_revaluations);
  registry.add("list_fx_treasury_revaluations", list_fx_treasury_revaluations);
}

}  // namespace tovanel
