#include "commands/declarations/saft.hpp"

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "core/log.hpp"
#include "db/companies.hpp"
#include "decl/export.hpp"
#include "decl/saft/saft.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kSaftTarget = "zelvoran_desktop_lib::commands::saft";

struct SaftOfficialParams {
  std::string company_id;
  std::int32_t year = 0;
  std::optional<std::int32_t> month;
  std::optional<std::int32_t> quarter;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(SaftOfficialParams, company_id, year, month, quarter, dest_path)

struct PreviewSaftArgs {
  SaftOfficialParams params;
};
TOVANEL_JSON_RECORD(PreviewSaftArgs, params)

struct ExportSaftArgs {
  SaftOfficialParams params;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(ExportSaftArgs, params, skip_duk_override)

struct SaftParams {
  std::string company_id;
  std::int32_t year = 0;
  std::optional<std::int32_t> month;
};
TOVANEL_JSON_RECORD(SaftParams, company_id, year, month)

struct SimpleSaftArgs {
  SaftParams params;
};
TOVANEL_JSON_RECORD(SimpleSaftArgs, params)

decl::saft::SaftPeriod saft_period_of(const SaftOfficialParams& p) {
  return decl::saft::saft_period_bounds(p.year, p.month, p.quarter);
}

// A month or a quarter has its journal brought up to date first; a year shows the ledger
// as it stands.
void saft_prepare(const AppState& state, const SaftOfficialParams& p,
                  const decl::saft::SaftPeriod& period) {
  if (period.kind != decl::saft::SaftKind::Year)
    decl::saft::prepare_saft_export(state.pool(), p.company_id, period.first, period.last);
}

std::string preview_saft_official_xml(const AppState& state, const PreviewSaftArgs& a) {
  const auto period = saft_period_of(a.params);
  const db::Company company = db::fetch_company(state.pool(), a.params.company_id);
  saft_prepare(state, a.params, period);
  return decl::saft::saft_audit_text(state.pool(), company, period);
}

decl::ExportResult export_saft_official(const AppState& state, const ExportSaftArgs& a) {
  const SaftOfficialParams& p = a.params;
  util::validate_export_path(p.dest_path);
  const auto period = saft_period_of(p);
  const db::Company company = db::fetch_company(state.pool(), p.company_id);
  const decl::ExportTurn turn(p.company_id);
  saft_prepare(state, p, period);
  decl::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = decl::DeclKind::D406;
  request.kind = "SAFT";
  if (period.kind == decl::saft::SaftKind::Year) {
    request.period = period.first.substr(0, 4);
  } else {
    request.months = decl::saft::saft_period_months(period);
    request.period = request.months.front();
    if (period.kind == decl::saft::SaftKind::Quarter) request.last_period = request.months.back();
  }
  request.dest_path = p.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  decl::ExportResult r = decl::export_declaration_file(
      state.pool(), decl::installed_duk_kit(), request,
      [&](const std::filesystem::path& staged, auto&) {
        decl::saft::write_saft_audit_file(state.pool(), company, period, staged);
      });
  for (const auto& issue : r.issues)
    if (issue.code == "FILING")
      log::warn(kSaftTarget, "D406 export: filing not recorded", {{"error", issue.message}});
  return r;
}

std::string export_saft_d406(const AppState& state, const SimpleSaftArgs& a) {
  return decl::saft::build_simple_d406_xml(state.pool(), a.params.company_id, a.params.year,
                                           a.params.month);
}

}  // namespace

void register_saft_commands(CommandRegistry& registry) {
  registry.add("preview_saft_official_xml", preview_saft_official_xml);
  registry.add("export_saft_official", export_saft_official);
  registry.add("export_saft_d406", export_saft_d406);
}

}  // namespace tovanel
