#include "commands/gl/closing.hpp"

#include "commands/gl/bilant.hpp"
#include "commands/gl/gl.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/reconcile.hpp"
#include "db/gl/balance_sheet.hpp"
#include "db/gl/closing.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(PnlLine, code, name, amount)
TOVANEL_JSON_RECORD(ClosingEntry, debit_account, credit_account, amount)
TOVANEL_JSON_RECORD(ProfitAndLoss, period_from, period_to, tax_regime, revenue_lines, expense_lines,
                    operating_revenue, cifra_afaceri, financial_revenue, total_revenue,
                    operating_expense, financial_expense, total_expense, gross_result, income_tax,
                    income_tax_estimated, net_result, closing_entries)
TOVANEL_JSON_RECORD(PeriodCloseResult, total_revenue, total_expense, result, entries_count, posted,
                    entry_date)
TOVANEL_JSON_RECORD(IncomeTaxPostingResult, tax_regime, expense_account, payable_account, amount,
                    estimated, posted, entry_date)
TOVANEL_JSON_RECORD(AnnualCloseResult, year, result121, kind, posted, entry_date)
TOVANEL_JSON_RECORD(VatCloseResult, collected, deductible, net_vat, de_plata, de_recuperat,
                    entry_date, posted)
TOVANEL_JSON_RECORD(BalanceSheetSummary, period_to, immobilized_assets, inventory, receivables,
                    short_investments, cash_bank, prepaid_expenses, total_assets, equity,
                    current_result, provisions, long_term_debt, current_liabilities,
                    deferred_revenue, total_equity_liabilities, balanced, entity_size_note)
}  // namespace tovanel::db

namespace tovanel::db {
TOVANEL_JSON_RECORD(GlReconcileRow, key, d300_row, gl, d300, documents)
TOVANEL_JSON_RECORD(GlReconciliation, balanced, total_debit, total_credit, vat_collected_gl,
                    vat_collected_d300, vat_deductible_gl, vat_deductible_d300, discrepancies, rows)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CloseRangeArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(CloseRangeArgs, company_id, period_from, period_to)

struct IncomeTaxArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::optional<std::string> amount;
};
TOVANEL_JSON_RECORD(IncomeTaxArgs, company_id, period_from, period_to, amount)

struct GlClosingYearArgs {
  std::string company_id;
  std::int32_t year = 0;
};
TOVANEL_JSON_RECORD(GlClosingYearArgs, company_id, year)

// The range's account, or by month {months: [the account of each month with its "month"]}.
util::Json profit_and_loss(const AppState& state, const ByMonthRangeArgs& args) {
  const auto company = db::fetch_company(state.pool(), args.company_id);
  const auto account_of = [&](std::string_view from, std::string_view to) {
    util::Json account =
        db::compute_income_tax(state.pool(), args.company_id, company.tax_regime, from, to);
    // What "post the tax" would book: for profit tax the year's so far, not the range's own.
    account["incomeTaxDue"] =
        db::income_tax_due(state.pool(), args.company_id, company.tax_regime, from, to);
    return account;
  };
  if (!args.by_month.value_or(false)) return account_of(args.period_from, args.period_to);
  util::Json answer = util::Json::array();
  for (const auto& m : months_of_range(args.period_from, args.period_to)) {
    util::Json account = account_of(m.from, m.to);
    account["month"] = m.month;
    answer.push_back(std::move(account));
  }
  return {{"months", std::move(answer)}};
}

db::PeriodCloseResult close_period(const AppState& state, const CloseRangeArgs& args) {
  return db::close_period(state.pool(), args.company_id, args.period_from, args.period_to);
}

db::IncomeTaxPostingResult post_income_tax(const AppState& state, const IncomeTaxArgs& args) {
  return db::post_income_tax(state.pool(), args.company_id, args.period_from, args.period_to,
                             args.amount);
}

db::AnnualCloseResult post_annual_close(const AppState& state, const GlClosingYearArgs& args) {
  return db::post_annual_close(state.pool(), args.company_id, args.year);
}

db::VatCloseResult close_vat_period(const AppState& state, const CloseRangeArgs& args) {
  return db::close_vat_period(state.pool(), args.company_id, args.period_from, args.period_to);
}

db::GlReconciliation reconcile_gl(const AppState& state, const CloseRangeArgs& args) {
  return db::reconcile_gl(state.pool(), args.company_id, args.period_from, args.period_to);
}

db::BalanceSheetSummary bilant(const AppState& state, const CloseRangeArgs& args) {
  return db::load_entity_size_data(state.pool(), args.company_id, args.period_from, args.period_to);
}

}  // namespace

void register_ledger_close_commands(CommandRegistry& registry) {
  registry.add("profit_and_loss", profit_and_loss);
  registry.add("close_period", close_period);
  registry.add("post_income_tax", post_income_tax);
  registry.add("post_annual_close", post_annual_close);
  registry.add("close_vat_period", close_vat_period);
  registry.add("reconcile_gl", reconcile_gl);
  registry.add("bilant", bilant);
  register_bilant_commands(registry);
}

}  // namespace tovanel
