#include "commands/declarations/d390.hpp"

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/d390_data.hpp"
#include "domain/declarations/d390.hpp"
#include "domain/declarations/export.hpp"
#include "error/app_error.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(D390Operation, tip, tara, cod_o, den_o, baza)
TOVANEL_JSON_RECORD(D390Excluded, reason, document, tip, partner_code, partner_name, baza)
TOVANEL_JSON_RECORD(D390Data, luna, an, operations, dropped, excluded)
}  // namespace tovanel::db

namespace tovanel::domain {
TOVANEL_JSON_RECORD(D390CallOff, tip, tara_m1, cod_m1, motiv, tara_m2, cod_m2)
TOVANEL_JSON_RECORD(D390Submission, nume_declar, prenume_declar, functie_declar, d_rec, cos)
}  // namespace tovanel::domain

namespace tovanel {
namespace {

constexpr std::string_view kDeclarationsD390Target = "zelvoran_desktop_lib::commands::d390";
// A failed write says which statement it was, before the system's own words.
constexpr std::string_view kWriteFailed = "write D390: ";
constexpr std::string_view kNothing =
    "Nu există operațiuni intra-UE de raportat în perioada selectată.";

// Every header key is optional; a present key of another type, null included, is refused.
struct D390SubmissionArg {
  std::optional<std::string> nume_declar;
  std::optional<std::string> prenume_declar;
  std::optional<std::string> functie_declar;
  std::optional<bool> d_rec;
  std::optional<std::vector<domain::D390CallOff>> cos;
};

void to_json(util::Json& out, const D390SubmissionArg& s) {
  out = util::Json::object();
  if (s.nume_declar) out["numeDeclar"] = *s.nume_declar;
  if (s.prenume_declar) out["prenumeDeclar"] = *s.prenume_declar;
  if (s.functie_declar) out["functieDeclar"] = *s.functie_declar;
  if (s.d_rec) out["dRec"] = *s.d_rec;
  if (s.cos) out["cos"] = *s.cos;
}

void from_json(const util::Json& value, D390SubmissionArg& out) {
  util::json_detail::expect_object(value);
  const auto read = [&](std::string_view key, auto& field) {
    const util::Json* v = util::json_detail::find_member(value, key);
    if (v == nullptr) return;
    typename std::remove_reference_t<decltype(field)>::value_type inner{};
    try {
      util::json_detail::read_value(*v, inner);
    } catch (util::JsonFieldError& e) {
      e.prepend_key(key);
      throw;
    }
    field = std::move(inner);
  };
  read("numeDeclar", out.nume_declar);
  read("prenumeDeclar", out.prenume_declar);
  read("functieDeclar", out.functie_declar);
  read("dRec", out.d_rec);
  read("cos", out.cos);
}

struct D390PeriodArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(D390PeriodArgs, company_id, period_from, period_to)

struct PreviewD390Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::optional<D390SubmissionArg> submission;
};
TOVANEL_JSON_RECORD(PreviewD390Args, company_id, period_from, period_to, submission)

struct ExportD390Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::string dest_path;
  std::optional<D390SubmissionArg> submission;
};
TOVANEL_JSON_RECORD(ExportD390Args, company_id, period_from, period_to, dest_path, submission)

domain::D390Submission declarations_d390_header(const std::optional<D390SubmissionArg>& s) {
  domain::D390Submission out;
  if (!s) return out;
  out.nume_declar = s->nume_declar.value_or("");
  out.prenume_declar = s->prenume_declar.value_or("");
  out.functie_declar = s->functie_declar.value_or("");
  out.d_rec = s->d_rec.value_or(false);
  out.cos = s->cos.value_or(std::vector<domain::D390CallOff>{});
  domain::check_d390_call_off(out.cos);
  return out;
}

domain::D390Company d390_company(const db::Company& c) {
  return {c.cui, c.legal_name, c.address, c.city, c.county, c.phone, c.email};
}

// The statement of a month with something to report.
std::string build_d390(const AppState& state, const std::string& company_id,
                       const std::string& from, const std::string& to,
                       const domain::D390Submission& submission) {
  const db::Company company = db::fetch_company(state.pool(), company_id);
  const db::D390Data data = db::collect_d390_data(state.pool(), company_id, from, to);
  if (data.operations.empty()) throw AppError::validation(std::string(kNothing));
  const domain::FormVersion version = domain::lookup_form_version(domain::DeclKind::D390, from);
  return domain::write_d390_xml(data, submission, d390_company(company), version);
}

db::D390Data compute_d390(const AppState& state, const D390PeriodArgs& a) {
  return db::collect_d390_data(state.pool(), a.company_id, a.period_from, a.period_to);
}

std::string preview_d390_xml(const AppState& state, const PreviewD390Args& a) {
  return build_d390(state, a.company_id, a.period_from, a.period_to,
                    declarations_d390_header(a.submission));
}

std::string export_d390(const AppState& state, const ExportD390Args& a) {
  util::validate_export_path(a.dest_path);
  const domain::D390Submission submission = declarations_d390_header(a.submission);
  // A bad month is refused with the statement's own message, before any lock.
  db::d390_period(a.period_from, a.period_to);
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.kind = "D390";
  request.period = a.period_from.substr(0, 7);
  request.is_rectificative = submission.d_rec;
  request.dest_path = a.dest_path;
  request.months = {request.period};
  const domain::ExportResult r = domain::export_declaration_file(
      state.pool(), domain::installed_duk_kit(), request,
      [&](const std::filesystem::path& staged, auto&) {
        const std::string xml =
            build_d390(state, a.company_id, a.period_from, a.period_to, submission);
        try {
          util::write_new_file(staged, xml);
        } catch (const AppError& e) {
          throw AppError::other(std::string(kWriteFailed) + e.text());
        }
      });
  for (const auto& issue : r.issues)
    if (issue.severity == "error")
      log::warn(kDeclarationsD390Target, "D390 export: filing not recorded",
                {{"error", issue.message}});
  return a.dest_path;
}

}  // namespace

void register_d390_commands(CommandRegistry& registry) {
  registry.add("compute_d390", compute_d390);
  registry.add("preview_d390_xml", preview_d390_xml);
  registry.add("export_d390", export_d390);
}

}  // namespace tovanel
