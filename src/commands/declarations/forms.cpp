// The hand-filled forms D700 and D710: nothing is read from the books and their exports
// record no filing and lock no month.

#include "commands/declarations/export_records.hpp"
#include "commands/declarations/tax_forms.hpp"
#include "domain/declarations/d700.hpp"
#include "domain/declarations/d710.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/form_json.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace {

// The form records are only read. The written form of an argument record serves the
// registry's list of argument keys, so it holds the keys alone.

struct PreviewD700Args {
  domain::D700Input input;
};
void to_json(util::Json& out, const PreviewD700Args&) {
  out = util::Json::object();
  out["input"] = util::Json::object();
}

void from_json(const util::Json& in, PreviewD700Args& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "input", out.input);
}

struct D700ExportParams {
  domain::D700Input input;
  std::string dest_path;
  std::optional<bool> skip_duk_override;
};

void from_json(const util::Json& in, D700ExportParams& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "input", out.input);
  domain::read_field(in, "destPath", out.dest_path);
  domain::read_field(in, "skipDukOverride", out.skip_duk_override);
}

struct ExportD700Args {
  D700ExportParams params;
};
void to_json(util::Json& out, const ExportD700Args&) {
  out = util::Json::object();
  out["params"] = util::Json::object();
}

void from_json(const util::Json& in, ExportD700Args& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "params", out.params);
}

struct PreviewD710Args {
  domain::D710Input input;
};
void to_json(util::Json& out, const PreviewD710Args&) {
  out = util::Json::object();
  out["input"] = util::Json::object();
}

void from_json(const util::Json& in, PreviewD710Args& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "input", out.input);
}

struct D710ExportParams {
  domain::D710Input input;
  std::string dest_path;
  std::optional<bool> skip_duk_override;
};

void from_json(const util::Json& in, D710ExportParams& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "input", out.input);
  domain::read_field(in, "destPath", out.dest_path);
  domain::read_field(in, "skipDukOverride", out.skip_duk_override);
}

struct ExportD710Args {
  D710ExportParams params;
};
void to_json(util::Json& out, const ExportD710Args&) {
  out = util::Json::object();
  out["params"] = util::Json::object();
}

void from_json(const util::Json& in, ExportD710Args& out) {
  util::json_detail::expect_object(in);
  domain::read_field(in, "params", out.params);
}

domain::ExportResult export_form(const AppState& state, domain::DeclKind kind,
                                 const std::string& dest_path, bool skip_duk_override,
                                 const std::function<std::string()>& build) {
  domain::DeclarationExport request;
  request.validator_kind = kind;
  request.kind = std::string(domain::decl_kind_code(kind));
  request.dest_path = dest_path;
  request.skip_duk_override = skip_duk_override;
  request.record_filing = false;
  return domain::export_declaration(state.pool(), domain::installed_duk_kit(), request,
                                    [&](auto&) { return build(); });
}

std::string preview_d700_xml(const AppState&, const PreviewD700Args& a) {
  return domain::write_d700_xml(a.input, util::today_local_iso());
}

domain::ExportResult export_d700_xml(const AppState& state, const ExportD700Args& args) {
  const auto& a = args.params;
  return export_form(state, domain::DeclKind::D700, a.dest_path,
                     a.skip_duk_override.value_or(false),
                     [&] { return domain::write_d700_xml(a.input, util::today_local_iso()); });
}

std::string preview_d710_xml(const AppState&, const PreviewD710Args& a) {
  return domain::write_d710_xml(a.input);
}

domain::ExportResult export_d710_xml(const AppState& state, const ExportD710Args& args) {
  const auto& a = args.params;
  return export_form(state, domain::DeclKind::D710, a.dest_path,
                     a.skip_duk_override.value_or(false),
                     [&] { return domain::write_d710_xml(a.input); });
}

}  // namespace

void register_d700_commands(CommandRegistry& registry) {
  registry.add("preview_d700_xml", preview_d700_xml);
  registry.add("export_d700_xml", export_d700_xml);
}

void register_d710_commands(CommandRegistry& registry) {
  registry.add("preview_d710_xml", preview_d710_xml);
  registry.add("export_d710_xml", export_d710_xml);
}

}  // namespace tovanel
