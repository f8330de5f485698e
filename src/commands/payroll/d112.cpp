// preview_d112_xml and export_d112_xml: the month's D112 declaration, shown or exported
// through the declaration export flow.

#include "domain/payroll/d112.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "commands/payroll/payroll.hpp"
#include "db/companies/companies.hpp"
#include "db/settings.hpp"
#include "domain/declarations/export.hpp"
#include "error/app_error.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr std::string_view kNoDeclarant =
    "Completați declarantul D112: numele și prenumele persoanei care semnează declarația.";
// Where the last declarant of a company is kept for its next month's return.
constexpr std::string_view kDeclarantSetting = "d112_declarant_";
constexpr std::string_view kDefaultFunction = "Administrator";

struct D112DeclarantArgs {
  std::string nume_declar;
  std::string prenume_declar;
  std::optional<std::string> functie_declar;
};
TOVANEL_JSON_RECORD(D112DeclarantArgs, nume_declar, prenume_declar, functie_declar)

struct PreviewD112Args {
  std::string company_id;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string caen;
  bool is_rectificative = false;
  std::optional<D112DeclarantArgs> declarant;
};
TOVANEL_JSON_RECORD(PreviewD112Args, company_id, year, month, caen, is_rectificative, declarant)

struct D112ExportParams {
  std::string company_id;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string caen;
  std::string dest_path;
  bool is_rectificative = false;
  std::optional<D112DeclarantArgs> declarant;
};
TOVANEL_JSON_RECORD(D112ExportParams, company_id, year, month, caen, dest_path, is_rectificative,
                    declarant)

std::string declarant_setting(const std::string& company_id) {
  return std::string(kDeclarantSetting) + company_id;
}

// The declarant given, else the one of the company's last export; a name and a first name
// are required (the form wants a person, not the company).
domain::D112Declarant declarant_of(const AppState& state, const std::string& company_id,
                                   const std::optional<D112DeclarantArgs>& given) {
  std::optional<D112DeclarantArgs> d = given;
  if (!d) {
    if (const auto kept = db::get_setting_value(state.pool(), declarant_setting(company_id))) {
      try {
        d = util::Json::parse(*kept).get<D112DeclarantArgs>();
      } catch (const std::exception&) {
        d.reset();
      }
    }
  }
  domain::D112Declarant out;
  if (d) {
    out.nume = util::trim(d->nume_declar);
    out.prenume = util::trim(d->prenume_declar);
    out.functie = util::trim(d->functie_declar.value_or(""));
  }
  if (out.nume.empty() || out.prenume.empty())
    throw AppError::validation(std::string(kNoDeclarant));
  if (out.functie.empty()) out.functie = kDefaultFunction;
  return out;
}

// The parameters as an object or as an array of the six values in field order.
struct D112ExportParamsArg {
  D112ExportParams params;
};
void to_json(Json& j, const D112ExportParamsArg& a) { j = a.params; }
void from_json(const Json& j, D112ExportParamsArg& a) {
  if (!j.is_array()) {
    a.params = j.get<D112ExportParams>();
    return;
  }
  static constexpr const char* kKeys[] = {"companyId", "year",     "month",
                                          "caen",      "destPath", "isRectificative"};
  if (j.size() != 6) throw util::JsonFieldError::bad_value("six values");
  Json object = Json::object();
  for (std::size_t i = 0; i < 6; ++i) object[kKeys[i]] = j[i];
  a.params = object.get<D112ExportParams>();
}

struct ExportD112Args {
  D112ExportParamsArg params;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(ExportD112Args, params, skip_duk_override)

std::string preview_d112_xml(const AppState& state, const PreviewD112Args& a) {
  const db::Company company = db::fetch_company(state.pool(), a.company_id);
  std::vector<domain::ValidationIssue> warnings;
  return domain::build_d112(state.pool(), company, a.year, a.month, util::trim(a.caen),
                            a.is_rectificative, declarant_of(state, a.company_id, a.declarant),
                            warnings);
}

domain::ExportResult export_d112_xml(const AppState& state, const ExportD112Args& a) {
  const D112ExportParams& p = a.params.params;
  const db::Company company = db::fetch_company(state.pool(), p.company_id);
  const std::string caen = util::trim(p.caen);
  const std::string period = fmt::format("{:04}-{:02}", p.year, p.month);
  util::validate_export_path(p.dest_path);
  const domain::D112Declarant declarant = declarant_of(state, p.company_id, p.declarant);
  domain::DeclarationExport request;
  request.company_id = p.company_id;
  request.validator_kind = domain::DeclKind::D112;
  request.kind = "D112";
  request.period = period;
  request.is_rectificative = p.is_rectificative;
  request.dest_path = p.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  request.months = {period};
  domain::ExportResult r = domain::export_declaration(
      state.pool(), domain::installed_duk_kit(), request,
      [&](std::vector<domain::ValidationIssue>& warnings) {
        return domain::build_d112(state.pool(), company, p.year, p.month, caen, p.is_rectificative,
                                  declarant, warnings);
      });
  if (r.written)
    db::upsert_setting(
        state.pool(), declarant_setting(p.company_id),
        util::Json(D112DeclarantArgs{declarant.nume, declarant.prenume, declarant.functie}).dump());
  return r;
}

}  // namespace

void register_payroll_d112_commands(CommandRegistry& registry) {
  registry.add("preview_d112_xml", preview_d112_xml);
  registry.add("export_d112_xml", export_d112_xml);
}

}  // namespace tovanel
