#include "commands/dividends/d205.hpp"

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "db/companies/companies.hpp"
#include "domain/dividends/d205.hpp"
#include "domain/dividends/d207.hpp"

namespace tovanel {
namespace {

struct PreviewD205Args {
  std::string company_id;
  std::int32_t year = 0;
  bool is_rectificative = false;
};
TOVANEL_JSON_RECORD(PreviewD205Args, company_id, year, is_rectificative)

struct D205ExportParams {
  std::string company_id;
  std::int32_t year = 0;
  std::string dest_path;
  bool is_rectificative = false;
};
TOVANEL_JSON_RECORD(D205ExportParams, company_id, year, dest_path, is_rectificative)

struct ExportD205Args {
  D205ExportParams params;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(ExportD205Args, params, skip_duk_override)

std::string preview_d205_xml(const AppState& state, const PreviewD205Args& a) {
  const db::Company company = db::fetch_company(state.pool(), a.company_id);
  return domain::build_d205_xml(state.pool(), company, a.year, a.is_rectificative);
}

domain::ExportResult export_d205_official(const AppState& state, const ExportD205Args& a) {
  const D205ExportParams& p = a.params;
  domain::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = domain::DeclKind::D205;
  request.kind = "D205";
  request.period = fmt::format("{:04}", p.year);
  request.is_rectificative = p.is_rectificative;
  request.dest_path = p.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  return domain::export_declaration(
      state.pool(), domain::installed_duk_kit(), request,
      [&](std::vector<domain::ValidationIssue>&) {
        const db::Company company = db::fetch_company(state.pool(), p.company_id);
        return domain::build_d205_xml(state.pool(), company, p.year, p.is_rectificative);
      });
}

struct D207ExportParams {
  std::string company_id;
  std::int32_t year = 0;
  std::string dest_path;
  bool is_rectificative = false;
};
TOVANEL_JSON_RECORD(D207ExportParams, company_id, year, dest_path, is_rectificative)

struct ExportD207Args {
  D207ExportParams params;
};
TOVANEL_JSON_RECORD(ExportD207Args, params)

std::string preview_d207_xml(const AppState& state, const PreviewD205Args& a) {
  const db::Company company = db::fetch_company(state.pool(), a.company_id);
  return domain::build_d207_xml(state.pool(), company, a.year, a.is_rectificative);
}

// Runs the validator when the kit has one for D207; the answer says whether it did.
domain::ExportResult export_d207_official(const AppState& state, const ExportD207Args& a) {
  const D207ExportParams& p = a.params;
  domain::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = domain::DeclKind::D207;
  request.kind = "D207";
  request.period = fmt::format("{:04}", p.year);
  request.is_rectificative = p.is_rectificative;
  request.dest_path = p.dest_path;
  return domain::export_declaration(
      state.pool(), domain::installed_duk_kit(), request,
      [&](std::vector<domain::ValidationIssue>&) {
        const db::Company company = db::fetch_company(state.pool(), p.company_id);
        return domain::build_d207_xml(state.pool(), company, p.year, p.is_rectificative);
      });
}

}  // namespace

void register_d205_commands(CommandRegistry& registry) {
  registry.add("preview_d205_xml", preview_d205_xml);
  registry.add("export_d205_official", export_d205_official);
  registry.add("preview_d207_xml", preview_d207_xml);
  registry.add("export_d207_official", export_d207_official);
}

}  // namespace tovanel
