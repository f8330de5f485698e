#include "commands/declarations/d394.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "commands/declarations/export_records.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/d394_data.hpp"
#include "domain/declarations/d300.hpp"
#include "domain/declarations/d394.hpp"
#include "domain/declarations/d394_json.hpp"
#include "domain/declarations/export.hpp"
#include "error/app_error.hpp"
#include "ipc/json_text.hpp"
#include "util/dates.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kDeclarationsD394BadPeriodFrom =
    "period_from '{}' nu este în formatul YYYY-MM-DD.";
constexpr std::string_view kDeclarationsD394BadPeriodType =
    "Tipul D394 „{}” nu corespunde perioadei {} – {}: L cere o lună, T un trimestru, S un "
    "semestru, A un an calendaristic, fiecare de la prima la ultima zi.";

struct DeclarationsD394PeriodArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(DeclarationsD394PeriodArgs, company_id, period_from, period_to)

struct SummaryArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(SummaryArgs, company_id, period_from, period_to, dest_path)

struct DeclarationsD394PreviewArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  domain::D394Submission submission;
};
TOVANEL_JSON_RECORD(DeclarationsD394PreviewArgs, company_id, period_from, period_to, submission)

struct DeclarationsD394ExportArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  domain::D394Submission submission;
  std::string dest_path;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(DeclarationsD394ExportArgs, company_id, period_from, period_to, submission,
                    dest_path, skip_duk_override)

// The statement's text with what it left out or replaced.
struct D394Preview {
  std::string xml;
  std::vector<domain::ValidationIssue> warnings;
};
TOVANEL_JSON_RECORD(D394Preview, xml, warnings)

// The declared months: the period must be the month, quarter, half-year or year its type
// names, so the file, the filing and the locks all cover the same range.
std::vector<std::string> declared_months(const std::string& tip, const std::string& from,
                                         const std::string& to) {
  if (from.size() != 10 || !util::parse_iso_date(from))
    throw AppError::validation(fmt::format(kDeclarationsD394BadPeriodFrom, from));
  auto months = domain::period_months_of_type(tip, from, to);
  if (!months)
    throw AppError::validation(fmt::format(kDeclarationsD394BadPeriodType, tip, from, to));
  return std::move(*months);
}

std::string build_d394(const AppState& state, const std::string& company_id,
                       const std::string& from, const std::string& to,
                       const domain::D394Submission& submission,
                       std::vector<domain::ValidationIssue>& warnings) {
  const domain::FormVersion version = domain::lookup_form_version(domain::DeclKind::D394, from);
  const db::Company c = db::fetch_company(state.pool(), company_id);
  const db::D394Data data = db::collect_d394_data(state.pool(), company_id, from, to);
  const domain::D394Sections sections =
      domain::build_d394_sections(data, submission, from, warnings);
  return domain::write_d394_xml(sections, submission,
                                {c.cui, c.legal_name, c.address, c.city, c.county}, version);
}

// Written as text: a year's thousands of partner groups took longer as a tree than to add up.
JsonText compute_d394(const AppState& state, const DeclarationsD394PeriodArgs& a) {
  return record_text(db::collect_d394_data(state.pool(), a.company_id, a.period_from, a.period_to));
}

D394Preview preview_d394_xml(const AppState& state, const DeclarationsD394PreviewArgs& a) {
  declared_months(a.submission.tip_d394, a.period_from, a.period_to);
  D394Preview out;
  out.xml = build_d394(state, a.company_id, a.period_from, a.period_to, a.submission, out.warnings);
  return out;
}

domain::ExportResult export_d394_official(const AppState& state,
                                          const DeclarationsD394ExportArgs& a) {
  util::validate_export_path(a.dest_path);
  const auto months = declared_months(a.submission.tip_d394, a.period_from, a.period_to);
  domain::lookup_form_version(domain::DeclKind::D394, a.period_from);
  db::fetch_company(state.pool(), a.company_id);
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.validator_kind = domain::DeclKind::D394;
  request.kind = "D394";
  request.period = months.front();
  if (months.size() > 1) request.last_period = months.back();
  request.dest_path = a.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  request.months = months;
  return domain::export_declaration(
      state.pool(), domain::installed_duk_kit(), request, [&](auto& warnings) {
        return build_d394(state, a.company_id, a.period_from, a.period_to, a.submission, warnings);
      });
}

std::string d394_summary(const db::D394Data& d) {
  std::string out;
  out.reserve(4096 + (d.partners.size() + d.purchase_partners.size()) * 256);
  const auto line = [&](int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += '\n';
  };
  const auto element = [&](int indent, std::string_view tag, const std::string& value) {
    line(indent, fmt::format("<{0}>{1}</{0}>", tag, util::xml_escape(value)));
  };
  const auto partner = [&](const db::D394PartnerGroup& p) {
    line(4, "<Partener>");
    element(6, "CUI", p.partner_cui);
    element(6, "Denumire", p.partner_name);
    element(6, "CategorieVAT", p.vat_category);
    element(6, "NrFacturi", std::to_string(p.invoice_count));
    element(6, "BazaImpozabila", p.base);
    element(6, "TVA", p.vat);
    line(4, "</Partener>");
  };
  line(0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
  line(0, "<!-- D394 Declarație informativă livrări/achiziții — generat de Tovanel -->");
  line(0, "<!-- Schema oficială ANAF D394 necesită depunere prin e-Formulare.         -->");
  line(0, "<D394>");
  line(2, "<Header>");
  element(4, "TipDeclaratie", "D394");
  element(4, "CUI", d.company_cui);
  element(4, "PerioadaDeLa", d.period_from);
  element(4, "PerioadaPanaLa", d.period_to);
  element(4, "GeneratLa", fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::time(nullptr))));
  element(4, "NrFacturi", std::to_string(d.invoice_count));
  line(2, "</Header>");
  line(2, "<Livrari>");
  line(4, "<!-- Parteneri sortați descrescător după baza impozabilă -->");
  for (const auto& p : d.partners) partner(p);
  element(4, "TotalBazaImpozabila", d.total_base);
  element(4, "TotalTVA", d.total_vat);
  line(2, "</Livrari>");
  line(2, "<Achizitii>");
  line(4, "<!-- Furnizori cu linii VAT parsate, sortați descrescător după baza impozabilă -->");
  if (d.purchase_unparsed_count > 0)
    line(4, "<!-- ATENȚIE: " +
                util::ro_count(d.purchase_unparsed_count, "factură primită nu are",
                               "facturi primite nu au") +
                " defalcare TVA — cifrele de mai jos sunt parțiale. -->");
  for (const auto& p : d.purchase_partners) partner(p);
  element(4, "TotalBazaImpozabila", d.total_purchase_base);
  element(4, "TotalTVA", d.total_purchase_vat);
  line(2, "</Achizitii>");
  line(0, "</D394>");
  return out;
}

// A working extract of the period's figures, not the statement: no validator, no filing.
std::string export_d394(const AppState& state, const SummaryArgs& a) {
  util::validate_export_path(a.dest_path);
  const db::D394Data d =
      db::collect_d394_data(state.pool(), a.company_id, a.period_from, a.period_to);
  const std::string text = d394_summary(d);
  util::write_private(util::validate_export_path(a.dest_path), text);
  return a.dest_path;
}

}  // namespace

void register_d394_commands(CommandRegistry& registry) {
  registry.add("compute_d394", compute_d394);
  registry.add("export_d394", export_d394);
  registry.add("preview_d394_xml", preview_d394_xml);
  registry.add("export_d394_official", export_d394_official);
}

}  // namespace tovanel
