#include "commands/declarations/declarations.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "commands/declarations/d301.hpp"
#include "commands/declarations/d390.hpp"
#include "commands/declarations/d394.hpp"
#include "commands/declarations/etva.hpp"
#include "commands/declarations/export_records.hpp"
#include "commands/declarations/indicators.hpp"
#include "commands/declarations/saft.hpp"
#include "commands/declarations/tax_forms.hpp"
#include "commands/kept_answer.hpp"
#include "db/assets/capital_goods.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/d300_data.hpp"
#include "db/declarations/filings.hpp"
#include "domain/declarations/d300.hpp"
#include "domain/declarations/duk.hpp"
#include "domain/declarations/export.hpp"
#include "domain/declarations/preflight.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(DeclarationFiling, id, company_id, kind, period, is_rectificative, file_path,
                    anaf_status, filed_at)
TOVANEL_JSON_RECORD(D300VatGroup, vat_rate, vat_category, base, vat, intra_eu_kind)
TOVANEL_JSON_RECORD(CashVatMemo, a_base, a_vat, a1_base, a1_vat, b_base, b_vat, b1_base, b1_vat)
TOVANEL_JSON_RECORD(D300Data, company_cui, period_from, period_to, groups, total_base, total_vat,
                    invoice_count, purchase_groups, total_deductible_base, total_deductible_vat,
                    purchase_invoice_count, purchase_unparsed_count, net_vat, reg_colectata_baza,
                    reg_colectata_tva, reg_dedusa_baza, reg_dedusa_tva, cash_vat_memo, warnings,
                    self_assessed_vat)
}  // namespace tovanel::db

namespace tovanel::domain {
TOVANEL_JSON_RECORD(D300Submission, nume_declar, prenume_declar, functie_declar, caen, banca, cont,
                    tip_decont, temei, depus_reprezentant, bifa_interne, bifa_cereale, bifa_mob,
                    bifa_disp, bifa_cons, solicit_ramb, nr_evid, pro_rata, reg_sold_anterior_plata,
                    reg_regularizari_plata, reg_sold_anterior_negativ, reg_regularizari_negativ,
                    reg_colectata_baza, reg_colectata_tva, reg_dedusa_baza, reg_dedusa_tva)
}  // namespace tovanel::domain

namespace tovanel {
namespace {

constexpr std::string_view kDeclarationsBadStatus =
    "Stare ANAF invalidă: '{}'. Valori permise: {}.";
constexpr std::string_view kStatuses = "EXPORTED, SUBMITTED, ACCEPTED, REJECTED";
constexpr std::string_view kDeclarationsUnknownKind =
    "Tip de declarație necunoscut pentru validare DUK: {}";

constexpr std::string_view kDeclarationsBadPeriodFrom =
    "period_from '{}' nu este în formatul YYYY-MM-DD.";
constexpr std::string_view kDeclarationsBreakdown =
    "{} factură(i) primită(e) au defalcarea TVA incompletă (diferență ~{} lei față de totalul "
    "facturii). TVA deductibilă din D300 poate fi sub-raportată.";
constexpr std::string_view kBreakdownHint =
    "Verificați facturile primite din perioadă — re-descărcați-le din SPV sau completați "
    "liniile de TVA lipsă.";

constexpr std::string_view kNoNoteHint =
    "Deschideți Jurnal contabil și generați notele lunii documentului.";
constexpr std::string_view kBadManualVat =
    "TVA deductibilă introdusă manual „{}” nu este un număr — scrieți suma în lei, de exemplu "
    "1500.45.";

struct DeclarationsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(DeclarationsCompanyArgs, company_id)

struct FilingKey {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(FilingKey, id, company_id)

struct DeclarationsSetStatusArgs {
  std::string id;
  std::string company_id;
  std::string new_status;
};
TOVANEL_JSON_RECORD(DeclarationsSetStatusArgs, id, company_id, new_status)

struct PreflightArgs {
  std::string company_id;
  std::string kind;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(PreflightArgs, company_id, kind, period_from, period_to)

struct ValidateXmlArgs {
  std::string decl_kind;
  std::string xml;
};
TOVANEL_JSON_RECORD(ValidateXmlArgs, decl_kind, xml)

struct DeclarationsPeriodArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
};
TOVANEL_JSON_RECORD(DeclarationsPeriodArgs, company_id, period_from, period_to)

struct PreviewD300Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  domain::D300Submission submission;
};
TOVANEL_JSON_RECORD(PreviewD300Args, company_id, period_from, period_to, submission)

struct ExportD300Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  domain::D300Submission submission;
  std::string dest_path;
  bool skip_duk_override = false;
};
TOVANEL_JSON_RECORD(ExportD300Args, company_id, period_from, period_to, submission, dest_path,
                    skip_duk_override)

// The first seven characters (YYYY-MM) of a date, or the whole text when shorter.
std::string declarations_month_of(const std::string& date) {
  return date.size() > 7 ? date.substr(0, 7) : date;
}

std::string period_date(const std::string& from) {
  if (from.size() != 10 || !util::parse_iso_date(from))
    throw AppError::validation(fmt::format(kDeclarationsBadPeriodFrom, from));
  return from;
}

domain::D300Company d300_company(const AppState& state, const std::string& company_id) {
  const db::Company c = db::fetch_company(state.pool(), company_id);
  return {c.cui, c.legal_name, c.address, c.city, c.county};
}

// Figures, rows and XML of a period, as the preview and the export both build them.
std::string build_d300(const AppState& state, const std::string& company_id,
                       const std::string& from, const std::string& to,
                       const domain::D300Submission& submission, const domain::FormVersion& version,
                       const domain::D300Company& company,
                       std::vector<domain::ValidationIssue>* warnings = nullptr) {
  const std::int64_t capital = db::sum_capital_good_adjustments(
      state.pool(), company_id, declarations_month_of(from), declarations_month_of(to));
  const db::D300Data data = db::compute_d300_return(state.pool(), company_id, from, to);
  if (warnings)
    for (const auto& w : data.warnings)
      warnings->push_back({"warning", "D300_FARA_NOTA", w, std::string(kNoNoteHint)});
  const domain::D300Rows rows = domain::compute_d300_rows(data, submission, company, from, capital);
  return domain::write_d300_xml(rows, version);
}

struct SummaryD300Args {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::string dest_path;
  std::optional<std::string> manual_deductible_vat;
};
TOVANEL_JSON_RECORD(SummaryD300Args, company_id, period_from, period_to, dest_path,
                    manual_deductible_vat)

std::string declarations_text2(const util::Decimal& d) {
  return d.round_dp(2, util::RoundingMode::HalfAwayFromZero).to_string();
}

// Groups of the highest rate first; equal rates keep their order.
std::vector<db::D300VatGroup> highest_rate_first(std::vector<db::D300VatGroup> g) {
  const auto key = [](const db::D300VatGroup& x) {
    const auto r = util::Decimal::parse_with_exponent(x.vat_rate).value_or(util::Decimal());
    return r.checked_mul(100).value_or(util::Decimal()).round_dp(0, util::RoundingMode::HalfEven);
  };
  std::stable_sort(g.begin(), g.end(), [&](auto& a, auto& b) { return key(a) > key(b); });
  return g;
}

std::string d300_summary(const db::D300Data& d) {
  std::string out;
  out.reserve(8192);
  const auto line = [&](std::string_view text) {
    out += text;
    out += '\n';
  };
  const auto esc = [](const std::string& t) { return util::xml_escape(t); };
  line(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  line("<!-- D300 Decont TVA — Extras vânzări + achiziții generat de Tovanel -->");
  line("<!-- Schema oficială ANAF D300 necesită depunere prin e-Formulare.      -->");
  line("<D300>");
  line("  <Header>");
  line("    <TipDeclaratie>D300</TipDeclaratie>");
  line("    <CUI>" + esc(d.company_cui) + "</CUI>");
  line("    <PerioadaDeLa>" + esc(d.period_from) + "</PerioadaDeLa>");
  line("    <PerioadaPanaLa>" + esc(d.period_to) + "</PerioadaPanaLa>");
  line("    <GeneratLa>" + fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::time(nullptr))) +
       "</GeneratLa>");
  line("    <NrFacturiValidate>" + std::to_string(d.invoice_count) + "</NrFacturiValidate>");
  line("  </Header>");
  line("  <VanzariTVAColectat>");
  line("    <!-- Grupuri TVA sortate descrescător după cotă -->");
  // One VAT group; sales and purchases differ only in the VAT element's name.
  const auto group = [&](const auto& g, const std::string& vat_tag) {
    line("    <Grupa>");
    line("      <CotaTVA>" + esc(g.vat_rate) + "</CotaTVA>");
    line("      <CategorieTVA>" + esc(g.vat_category) + "</CategorieTVA>");
    line("      <BazaImpozabila>" + esc(g.base) + "</BazaImpozabila>");
    line("      <" + vat_tag + ">" + esc(g.vat) + "</" + vat_tag + ">");
    line("    </Grupa>");
  };
  for (const auto& g : highest_rate_first(d.groups)) group(g, "TVAColectat");
  line("    <TotalBazaImpozabila>" + esc(d.total_base) + "</TotalBazaImpozabila>");
  line("    <TotalTVAColectat>" + esc(d.total_vat) + "</TotalTVAColectat>");
  line("  </VanzariTVAColectat>");
  line("  <AchizitiiTVADeductibil>");
  line("    <!-- TVA deductibilă din received_invoice_vat_lines (Wave B) -->");
  if (d.purchase_unparsed_count > 0)
    line("    <!-- ATENȚIE: " +
         util::ro_count(d.purchase_unparsed_count, "factură primită nu are",
                        "facturi primite nu au") +
         " defalcare TVA (net_amount IS NULL) — cifrele de mai jos sunt "
         "parțiale. -->");
  for (const auto& g : d.purchase_groups) group(g, "TVADeductibil");
  line("    <TotalBazaImpozabila>" + esc(d.total_deductible_base) + "</TotalBazaImpozabila>");
  line("    <TotalTVADeductibil>" + esc(d.total_deductible_vat) + "</TotalTVADeductibil>");
  line("  </AchizitiiTVADeductibil>");
  line("  <!-- TVADePlata = TVA colectată − TVA deductibilă; negativ înseamnă de recuperat -->");
  line("  <TVADePlata>" + esc(d.net_vat) + "</TVADePlata>");
  line("</D300>");
  return out;
}

// A readable extract of the period's figures, not the return: no validator, no filing.
std::string export_d300(const AppState& state, const SummaryD300Args& a) {
  util::validate_export_path(a.dest_path);
  db::D300Data d = db::compute_d300_return(state.pool(), a.company_id, a.period_from, a.period_to);
  if (a.manual_deductible_vat) {
    // A typed figure that is no number is refused, never silently replaced by the books'.
    const std::string t = util::trim(*a.manual_deductible_vat);
    const auto m = util::Decimal::parse_with_exponent(t);
    if (!m) throw AppError::validation(fmt::format(kBadManualVat, *a.manual_deductible_vat));
    d.total_deductible_vat = declarations_text2(*m);
    const auto total_vat =
        util::Decimal::parse_with_exponent(d.total_vat).value_or(util::Decimal());
    d.net_vat = declarations_text2(total_vat - *m);
  }
  const std::string text = d300_summary(d);
  util::write_private(util::validate_export_path(a.dest_path), text);
  return a.dest_path;
}

// The period's figures and, for the screen that shows the return row by row, its rows as
// a return without typed corrections writes them: each row field in the form's order with
// its value (0 where the return leaves it out), and the control sum. `rows` is null when
// the period has no form or no period type fits it.
util::Json read_d300(const AppState& state, const DeclarationsPeriodArgs& a) {
  const db::D300Data data =
      db::compute_d300_return(state.pool(), a.company_id, a.period_from, a.period_to);
  util::Json out = data;
  out["rows"] = nullptr;
  out["totalPlataA"] = nullptr;
  std::optional<std::string> tip;
  for (const char* t : {"L", "T", "S", "A"})
    if (!tip && domain::period_months_of_type(t, a.period_from, a.period_to)) tip = t;
  if (!tip) return out;
  try {
    domain::lookup_form_version(domain::DeclKind::D300, period_date(a.period_from));
    domain::D300Submission submission;
    submission.tip_decont = *tip;
    const std::int64_t capital = db::sum_capital_good_adjustments(
        state.pool(), a.company_id, declarations_month_of(a.period_from),
        declarations_month_of(a.period_to));
    const domain::D300Rows rows = domain::compute_d300_rows(
        data, submission, d300_company(state, a.company_id), a.period_from, capital);
    util::Json list = util::Json::array();
    for (const auto& [name, value] : rows.rows)
      list.push_back(util::Json{{"name", name}, {"value", value}});
    out["rows"] = std::move(list);
    out["totalPlataA"] = rows.total_plata_a;
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Validation) throw;
  }
  return out;
}

// Read at every opening of the overview: kept while the books stay as they are.
JsonText compute_d300(const AppState& state, const DeclarationsPeriodArgs& a) {
  const auto key = util::Json::array({"compute_d300", a.company_id, a.period_from, a.period_to});
  return kept_answer(state.pool(), key, [&] { return read_d300(state, a); });
}

constexpr std::string_view kEarlierFiling =
    "Există deja o depunere D300 pentru perioada {} (exportată la {}). Fișierul nou se "
    "înregistrează ca o nouă depunere a aceleiași perioade: dacă înlocuiește declarația depusă, "
    "depuneți-l la ANAF ca declarație rectificativă.";
constexpr std::string_view kEarlierFilingHint =
    "Verificați lista depunerilor înainte de a trimite fișierul; o a doua depunere identică nu "
    "schimbă obligația.";

// A filing of the same months made earlier: the new file is a second filing of them.
std::optional<domain::ValidationIssue> earlier_d300_filing(const AppState& state,
                                                           const std::string& company_id,
                                                           const std::vector<std::string>& months) {
  for (const auto& f : db::list_declaration_filings(state.pool(), company_id)) {
    if (f.kind != "D300" || f.period != months.front()) continue;
    const auto day = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(f.filed_at)));
    const std::chrono::year_month_day ymd{day};
    return domain::ValidationIssue{
        "warning", "D300_DEPUNERE_EXISTENTA",
        fmt::format(kEarlierFiling, f.period,
                    fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(ymd.day()),
                                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()))),
        std::string(kEarlierFilingHint)};
  }
  return std::nullopt;
}

std::string preview_d300_xml(const AppState& state, const PreviewD300Args& a) {
  const std::string date = period_date(a.period_from);
  domain::d300_period_months(a.submission.tip_decont, a.period_from, a.period_to);
  const domain::FormVersion version = domain::lookup_form_version(domain::DeclKind::D300, date);
  const domain::D300Company company = d300_company(state, a.company_id);
  return build_d300(state, a.company_id, a.period_from, a.period_to, a.submission, version,
                    company);
}

domain::ExportResult export_d300_official(const AppState& state, const ExportD300Args& a) {
  util::validate_export_path(a.dest_path);
  const std::string date = period_date(a.period_from);
  const auto months =
      domain::d300_period_months(a.submission.tip_decont, a.period_from, a.period_to);
  const domain::FormVersion version = domain::lookup_form_version(domain::DeclKind::D300, date);
  const domain::D300Company company = d300_company(state, a.company_id);
  domain::DeclarationExport request;
  request.company_id = a.company_id;
  request.validator_kind = domain::DeclKind::D300;
  request.kind = "D300";
  request.period = months.front();
  if (months.size() > 1) request.last_period = months.back();
  request.dest_path = a.dest_path;
  request.skip_duk_override = a.skip_duk_override;
  request.months = months;
  return domain::export_declaration(
      state.pool(), domain::installed_duk_kit(), request, [&](auto& warnings) {
        const auto gap =
            db::received_vat_breakdown_gap(state.pool(), a.company_id, a.period_from, a.period_to);
        std::optional<domain::ValidationIssue> breakdown;
        if (gap.count >= 1)
          breakdown = domain::ValidationIssue{
              "warning", "D300_RECV_VAT_BREAKDOWN",
              fmt::format(
                  kDeclarationsBreakdown, gap.count,
                  gap.difference.round_dp(0, util::RoundingMode::HalfAwayFromZero).to_string()),
              std::string(kBreakdownHint)};
        auto storno = domain::count_storno_draft_credit_notes(state.pool(), a.company_id,
                                                              a.period_from, a.period_to);
        std::vector<domain::ValidationIssue> ledger;
        std::string xml = build_d300(state, a.company_id, a.period_from, a.period_to, a.submission,
                                     version, company, &ledger);
        if (breakdown) warnings.push_back(std::move(*breakdown));
        if (storno) warnings.push_back(std::move(*storno));
        warnings.insert(warnings.end(), ledger.begin(), ledger.end());
        if (auto earlier = earlier_d300_filing(state, a.company_id, months))
          warnings.push_back(std::move(*earlier));
        return xml;
      });
}

std::vector<db::DeclarationFiling> list_declaration_filings(const AppState& state,
                                                            const DeclarationsCompanyArgs& a) {
  return db::list_declaration_filings(state.pool(), a.company_id);
}

void set_declaration_filing_status(const AppState& state, const DeclarationsSetStatusArgs& a) {
  static constexpr std::array<std::string_view, 4> kAllowed = {"EXPORTED", "SUBMITTED", "ACCEPTED",
                                                               "REJECTED"};
  if (std::find(kAllowed.begin(), kAllowed.end(), a.new_status) == kAllowed.end())
    throw AppError::validation(fmt::format(kDeclarationsBadStatus, a.new_status, kStatuses));
  if (!db::set_declaration_filing_status(state.pool(), a.id, a.company_id, a.new_status))
    throw AppError::not_found();
}

void delete_declaration_filing(const AppState& state, const FilingKey& a) {
  db::delete_declaration_filing(state.pool(), a.id, a.company_id);
}

std::vector<domain::ValidationIssue> preflight_declaration(const AppState& state,
                                                           const PreflightArgs& a) {
  return domain::preflight_declaration(state.pool(), a.company_id, a.kind, a.period_from,
                                       a.period_to);
}

domain::DukOutcome validate_declaration_xml(const AppState&, const ValidateXmlArgs& a) {
  // Exact codes only: the validator is named by them on its command line.
  const auto kind = domain::parse_decl_kind(a.decl_kind);
  if (!kind || domain::decl_kind_code(*kind) != a.decl_kind)
    throw AppError::validation(fmt::format(kDeclarationsUnknownKind, a.decl_kind));
  const domain::DukKit kit = domain::installed_duk_kit();
  return domain::run_duk_validation(kit.root, *kind, a.xml, kit.time_limit);
}

}  // namespace

void keep_overview_vat(const AppState& state, const std::string& company_id,
                       const std::string& from, const std::string& to) {
  compute_d300(state, DeclarationsPeriodArgs{company_id, from, to});
}

void register_declaration_commands(CommandRegistry& registry) {
  registry.add("list_declaration_filings", list_declaration_filings);
  registry.add("set_declaration_filing_status", set_declaration_filing_status);
  registry.add("delete_declaration_filing", delete_declaration_filing);
  registry.add("preflight_declaration", preflight_declaration);
  registry.add("validate_declaration_xml", validate_declaration_xml);
  registry.add("compute_d300", compute_d300);
  registry.add("preview_d300_xml", preview_d300_xml);
  registry.add("export_d300_official", export_d300_official);
  registry.add("export_d300", export_d300);
  register_etva_commands(registry);
  register_d390_commands(registry);
  register_d394_commands(registry);
  register_saft_commands(registry);
  register_d301_commands(registry);
  register_indicator_commands(registry);
  register_d100_commands(registry);
  register_d101_commands(registry);
  register_d700_commands(registry);
  register_d710_commands(registry);
}

}  // namespace tovanel
