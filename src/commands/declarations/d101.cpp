#include "domain/declarations/d101.hpp"

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "commands/declarations/tax_forms.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/closing.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/form_json.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {
TOVANEL_JSON_RECORD(D101Result, accounting_result, non_taxable_revenue, fiscal_deductions,
                    non_deductible_expenses, fiscal_result, prior_loss, loss_used, loss_remaining,
                    taxable_profit, tax16, sponsorship_cap, sponsorship_credit, tax_after_credits,
                    anticipated_payments, balance_due, balance_recoverable, scadenta)
TOVANEL_JSON_RECORD(D101Header, luna_i, luna, an, an_i, d_rec, d_anulare, d_succ, d_alte, d_reglem,
                    data_i, data_s, cod_obligatie, scadenta, cod_bug, nr_evid, total_plata_a, cif,
                    caen, denumire, adresa, telefon, fax, email, nume_declar, prenume_declar,
                    functie_declar, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14,
                    p15)

void from_json(const util::Json& in, D101Input& out) {
  util::json_detail::expect_object(in);
  read_field(in, "accountingResult", out.accounting_result);
  read_defaulted(in, "nonTaxableRevenue", out.non_taxable_revenue);
  read_defaulted(in, "fiscalDeductions", out.fiscal_deductions);
  read_defaulted(in, "nonDeductibleExpenses", out.non_deductible_expenses);
  read_defaulted(in, "priorLoss", out.prior_loss);
  read_defaulted(in, "sponsorship", out.sponsorship);
  read_defaulted(in, "turnover", out.turnover);
  read_defaulted(in, "anticipatedPayments", out.anticipated_payments);
}
}  // namespace tovanel::domain

namespace tovanel {
namespace {

constexpr std::string_view kBadPeriodTo = "Sfârșitul exercițiului '{}' nu este o dată YYYY-MM-DD.";

struct ComputeD101Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  domain::D101Input input;
};
// The input record is only read; the written form lists the argument keys alone.
void to_json(util::Json& out, const ComputeD101Args&) {
  out = util::Json::object();
  out["companyId"] = util::Json::object();
  out["periodFrom"] = util::Json::object();
  out["periodTo"] = util::Json::object();
  out["input"] = util::Json::object();
}

void from_json(const util::Json& in, ComputeD101Args& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "companyId", out.company_id);
  domain::read_field(in, "periodFrom", out.period_from);
  domain::read_field(in, "periodTo", out.period_to);
  domain::read_field(in, "input", out.input);
}

struct PreviewD101Args {
  domain::D101Header header;
};
TOVANEL_JSON_RECORD(PreviewD101Args, header)

struct D101ExportParams {
  std::string company_id;
  domain::D101Header header;
  std::string dest_path;
  std::optional<bool> skip_duk_override;
  std::optional<bool> is_rectificative;
};
TOVANEL_JSON_RECORD(D101ExportParams, company_id, header, dest_path, skip_duk_override,
                    is_rectificative)

struct ExportD101Args {
  D101ExportParams params;
};
TOVANEL_JSON_RECORD(ExportD101Args, params)

util::Decimal ledger_figure(const std::string& text) {
  return util::Decimal::parse(text).value_or(util::Decimal());
}

domain::D101Result compute_d101(const AppState& state, const ComputeD101Args& a) {
  const db::Company company = db::fetch_company(state.pool(), a.company_id);
  const db::ProfitAndLoss pnl = db::compute_income_tax(
      state.pool(), a.company_id, company.tax_regime, a.period_from, a.period_to);
  domain::D101Input input = a.input;
  input.accounting_result.value = ledger_figure(pnl.gross_result);
  input.turnover.value = ledger_figure(pnl.cifra_afaceri);
  // The fiscal year is the year the period ends in; it picks the loss cap and the due date.
  const auto end = util::parse_iso_date(a.period_to);
  if (a.period_to.size() != 10 || !end)
    throw AppError::validation(fmt::format(kBadPeriodTo, a.period_to));
  return domain::compute_d101_figures(input, std::stoi(a.period_to.substr(0, 4)));
}

std::string preview_d101_xml(const AppState&, const PreviewD101Args& a) {
  return domain::write_d101_xml(a.header);
}

domain::ExportResult export_d101_xml(const AppState& state, const ExportD101Args& args) {
  const D101ExportParams& a = args.params;
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.validator_kind = domain::DeclKind::D101;
  request.kind = "D101";
  // A yearly return: filed under its year, it locks no month of the books.
  request.period = fmt::format("{:04}", a.header.an);
  request.is_rectificative = a.is_rectificative.value_or(false);
  request.dest_path = a.dest_path;
  request.skip_duk_override = a.skip_duk_override.value_or(false);
  return domain::export_declaration(state.pool(), domain::installed_duk_kit(), request,
                                    [&](auto&) { return domain::write_d101_xml(a.header); });
}

}  // namespace

void register_d101_commands(CommandRegistry& registry) {
  registry.add("compute_d101", compute_d101);
  registry.add("preview_d101_xml", preview_d101_xml);
  registry.add("export_d101_xml", export_d101_xml);
}

}  // namespace tovanel
