#include "commands/gl/bilant.hpp"

#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "domain/declarations/export.hpp"
#include "domain/gl/bilant.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace {

struct PreviewBilantArgs {
  std::string company_id;
  std::int32_t year = 0;
  std::string caen;
  std::optional<std::int64_t> avg_employees;
  std::optional<std::string> form_override;
  std::optional<std::string> prior_year_form;
  std::optional<std::string> administrator;
};
TOVANEL_JSON_RECORD(PreviewBilantArgs, company_id, year, caen, avg_employees, form_override,
                    prior_year_form, administrator)

struct ExportBilantArgs {
  std::string company_id;
  std::int32_t year = 0;
  std::string caen;
  std::optional<std::int64_t> avg_employees;
  std::optional<std::string> form_override;
  std::optional<std::string> prior_year_form;
  std::optional<std::string> administrator;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(ExportBilantArgs, company_id, year, caen, avg_employees, form_override,
                    prior_year_form, administrator, dest_path)

template <class Args>
domain::BilantRequest request_of(const Args& a) {
  return {a.company_id,      a.year,         a.caen, a.avg_employees, a.form_override,
          a.prior_year_form, a.administrator};
}

std::string preview_bilant_xml(const AppState& state, const PreviewBilantArgs& a) {
  return domain::build_bilant_xml(state.pool(), request_of(a));
}

// Built before the destination is looked at, so a bad CAEN or county is named first. The
// year is no month: nothing is locked, and no validator runs on this declaration.
domain::ExportResult export_bilant_xml(const AppState& state, const ExportBilantArgs& a) {
  const std::string xml = domain::build_bilant_xml(state.pool(), request_of(a));
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.kind = "BILANT";
  request.period = fmt::format("{:04}", a.year);
  request.dest_path = a.dest_path;
  domain::ExportResult r = domain::export_declaration(state.pool(), domain::installed_duk_kit(),
                                                      request, [&](auto&) { return xml; });
  r.path = a.dest_path;
  if (auto unposted = domain::bilant_unposted_tax(state.pool(), request_of(a)))
    r.issues.push_back(std::move(*unposted));
  return r;
}

}  // namespace

void register_bilant_commands(CommandRegistry& registry) {
  registry.add("preview_bilant_xml", preview_bilant_xml);
  registry.add("export_bilant_xml", export_bilant_xml);
}

}  // namespace tovanel
