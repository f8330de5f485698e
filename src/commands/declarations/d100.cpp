#include "domain/declarations/d100.hpp"

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "commands/declarations/tax_forms.hpp"
#include "db/adjustments/fx_revaluation.hpp"
#include "db/bank/bnr_rates.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/d100_data.hpp"
#include "db/dividends/dividends.hpp"
#include "db/gl/closing.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/tax_year.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal_json.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
TOVANEL_JSON_RECORD(D100DividendObligation, cod_oblig, label, amount, deadline, count)
TOVANEL_JSON_RECORD(D100ComputeResult, applicable, note, cod_oblig, label, base, rate_pct,
                    suma_datorata, prior_payments, suma_de_plata, scadenta, dividend_obligations)
}  // namespace tovanel::domain

namespace tovanel {
namespace {

struct ComputeD100Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::uint32_t quarter = 0;
  std::int32_t year = 0;
  std::string prior_payments;
  // The company's main activity (CAEN) as the user confirms it on the form.
  std::optional<std::string> caen;
  // The bank's EUR rate of the previous year's end as the user types it, with its day, when
  // none is kept.
  std::optional<std::string> eur_rate;
  std::optional<std::string> eur_rate_date;
};
TOVANEL_JSON_RECORD(ComputeD100Args, company_id, period_from, period_to, quarter, year,
                    prior_payments, caen, eur_rate, eur_rate_date)

constexpr std::string_view kBadEurRate =
    "Cursul EUR introdus nu este valid: '{}' (un număr pozitiv, ex. 5,0978).";
constexpr std::string_view kBadEurRateDate =
    "Data cursului EUR trebuie să fie o zi din decembrie {0} (zz.12.{0}).";

// Keeps the rate typed on the form as the bank's rate of its day, marked as typed.
void keep_typed_eur_rate(const AppState& state, const ComputeD100Args& a) {
  if (!a.eur_rate && !a.eur_rate_date) return;
  std::string text = util::trim(a.eur_rate.value_or(""));
  if (const auto comma = text.find(',');
      comma != std::string::npos && text.find('.') == std::string::npos)
    text[comma] = '.';
  const auto rate = util::Decimal::parse(text);
  if (!rate || !(*rate > 0) || *rate > util::Decimal(1000))
    throw AppError::validation(fmt::format(kBadEurRate, a.eur_rate.value_or("")));
  const std::string date = util::trim(a.eur_rate_date.value_or(""));
  if (!util::parse_iso_date(date) || date.substr(0, 7) != fmt::format("{:04}-12", a.year - 1))
    throw AppError::validation(fmt::format(kBadEurRateDate, a.year - 1));
  db::store_typed_bnr_rate(state.pool(), "EUR", date, *rate);
}

struct PreviewD100Args {
  domain::D100Header header;
};
TOVANEL_JSON_RECORD(PreviewD100Args, header)

struct D100ExportParams {
  std::string company_id;
  domain::D100Header header;
  std::string dest_path;
  std::optional<bool> skip_duk_override;
};
TOVANEL_JSON_RECORD(D100ExportParams, company_id, header, dest_path, skip_duk_override)

struct ExportD100Args {
  D100ExportParams params;
};
TOVANEL_JSON_RECORD(ExportD100Args, params)

domain::D100ComputeResult compute_d100(const AppState& state, const ComputeD100Args& a) {
  keep_typed_eur_rate(state, a);
  const db::Company company = db::fetch_company(state.pool(), a.company_id);
  domain::D100MainFigures f;
  std::optional<domain::MicroCeiling> ceiling;
  util::Decimal revenue_to_date;
  f.prior_payments = domain::parse_prior_payments(a.prior_payments);
  f.micro = company.tax_regime == "micro";
  f.quarter = a.quarter;
  f.year = a.year;
  const domain::TaxYearFigures& figures = domain::tax_year_figures(a.year);
  if (f.micro) {
    f.base = db::d100_revenue(state.pool(), a.company_id, a.period_from, a.period_to);
    const bool listed = a.caen && domain::is_listed_micro_activity(*a.caen);
    // The higher rate, and the end of the regime, run from the quarter in which the year's
    // revenue passes their ceilings.
    util::Decimal to_date = f.base;
    const std::string year_start = fmt::format("{:04}-01-01", a.year);
    if (a.period_from != year_start)
      to_date = db::d100_revenue(state.pool(), a.company_id, year_start, a.period_to);
    std::optional<util::Decimal> eur_ron;
    if (domain::micro_converts_euro(a.year)) {
      // The closing rate the company's December revaluation took, else the bank's rate kept
      // for the year's last day (or the last one published before it), else the table's.
      const std::string december = fmt::format("{:04}-12", a.year - 1);
      std::optional<util::Decimal> kept =
          db::stored_month_end_rate(state.pool(), a.company_id, "EUR", december);
      if (!kept) kept = db::stored_bnr_rate(state.pool(), "EUR", december + "-31");
      eur_ron = domain::micro_eur_rate(a.year, kept, db::last_bank_day_of_month(december));
    }
    f.rate = domain::micro_rate(a.year, to_date, listed, eur_ron);
    ceiling = domain::micro_regime_ceiling(a.year, to_date, eur_ron);
    revenue_to_date = to_date;
  } else {
    // Only the profit regime needs the period's result; the micro base is its revenue.
    const db::ProfitAndLoss pnl = db::compute_income_tax(
        state.pool(), a.company_id, company.tax_regime, a.period_from, a.period_to);
    f.base = util::Decimal::parse(pnl.gross_result).value_or(util::Decimal());
    f.rate = figures.profit_rate;
  }
  domain::D100ComputeResult r = domain::d100_main_obligation(f);
  if (ceiling) domain::apply_micro_ceiling(r, *ceiling, revenue_to_date, a.year);
  std::vector<domain::D100Dividend> dividends;
  for (const auto& d : db::list_dividends_for_period(state.pool(), a.company_id))
    dividends.push_back({d.shareholder.value_or(d.id), d.tax_amount, d.beneficiary_resident,
                         d.exempt_art43_4, d.beneficiary_type, d.tax_deadline});
  r.dividend_obligations = domain::d100_dividend_rows(a.quarter, a.year, dividends);
  return r;
}

std::string preview_d100_xml(const AppState&, const PreviewD100Args& a) {
  return domain::write_d100_xml(a.header);
}

domain::ExportResult export_d100_xml(const AppState& state, const ExportD100Args& args) {
  const D100ExportParams& a = args.params;
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.validator_kind = domain::DeclKind::D100;
  request.kind = "D100";
  request.period = fmt::format("{:04}-{:02}", a.header.an, a.header.luna);
  request.dest_path = a.dest_path;
  request.skip_duk_override = a.skip_duk_override.value_or(false);
  request.months = {request.period};
  return domain::export_declaration(state.pool(), domain::installed_duk_kit(), request,
                                    [&](auto&) { return domain::write_d100_xml(a.header); });
}

}  // namespace

void register_d100_commands(CommandRegistry& registry) {
  registry.add("compute_d100", compute_d100);
  registry.add("preview_d100_xml", preview_d100_xml);
  registry.add("export_d100_xml", export_d100_xml);
}

}  // namespace tovanel
