#include "domain/payroll/d112.hpp"

#include <sstream>

#include <fmt/format.h>

#include "core/log.hpp"
#include "domain/declarations/form_versions.hpp"
#include "domain/payroll/calculator.hpp"
#include "domain/payroll/calendar.hpp"
#include "domain/payroll/d112_xml.hpp"
#include "domain/payroll/month.hpp"
#include "domain/payroll/rates.hpp"
#include "error/app_error.hpp"
#include "util/cnp.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::RoundingMode;

constexpr std::string_view kPayrollD112LogTarget = "zelvoran_desktop_lib::commands::payroll";
constexpr std::string_view kPayrollD112BadCaen =
    "Cod CAEN invalid — introduceți 4 cifre (ex. 6201).";
constexpr std::string_view kPayrollD112BadMonth = "Luna declarației trebuie să fie între 1 și 12.";
constexpr std::string_view kPayrollD112BadCnp =
    "CNP invalid pentru angajatul „{}” ({}): trebuie 13 cifre cu cifra de control corectă.";
constexpr std::string_view kNoHiringDate =
    "Angajatul „{}” nu are data angajării; D112 cere data angajării fiecărui asigurat. "
    "Completați-o în fișa angajatului.";
constexpr std::string_view kNoEmployees =
    "Nu există angajați activi pentru luna selectată — D112 nu poate fi generat gol.";
constexpr std::string_view kPartTimeLeave =
    "D112: salariat part-time cu concediu medical — baza minimă part-time (art. 146 (5^6)) NU se "
    "aplică pe luna cu concediu; verificați manual";
constexpr std::string_view kNewModel =
    "D112 >= 07/2026: model nou (Ordin 605/95/928/2.314/2026) — structura :v7 emisa e conforma "
    "structural; re-validati cu artefactele oficiale ANAF inainte de depunere (25.08.2026)";
constexpr std::string_view kNewModelCode = "D112_MODEL_07_2026";
constexpr std::string_view kNewModelHint =
    "Verificați fișierul cu validatorul oficial al formularului înainte de depunere.";

std::int64_t lei(const Decimal& v) { return whole_lei(v).to_int64().value_or(0); }

std::int64_t lei_text(const std::string& text) {
  const auto v = Decimal::parse(text);
  return v ? lei(*v) : 0;
}

// Two steps, as the form computes the part-time contributions.
std::int64_t lei_of_cents(const Decimal& v) {
  return lei(v.round_dp(2, RoundingMode::HalfAwayFromZero));
}

std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  std::istringstream in(util::trim(name));
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool exempt_word(const std::string& x) {
  return x == "ucenic" || x == "contracte_multiple" || x == "elev_student" || x == "dizabilitate";
}

std::string cut_chars(const std::string& text, std::size_t n) {
  return util::truncate_code_points(text, n);
}

// The writer's own line layout dropped, so the indenter lays out every element. Copied a
// tag at a time: the declaration of a large company is megabytes long.
std::string between_tags_compact(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  std::size_t from = 0;
  while (from < xml.size()) {
    const std::size_t close = xml.find('>', from);
    if (close == std::string::npos) {
      out.append(xml, from, std::string::npos);
      break;
    }
    out.append(xml, from, close + 1 - from);
    std::size_t next = close + 1;
    while (next < xml.size() && (xml[next] == '\n' || xml[next] == ' ')) ++next;
    from = next < xml.size() && xml[next] == '<' ? next : close + 1;
  }
  return out;
}

std::string health_fund(const std::string& county) {
  const std::string c = util::trim(county);
  return c == "B" || c == "b" ? "_B" : c;
}

}  // namespace

std::string d112_dot_date(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto hyphen = text.find('-', start);
    parts.push_back(
        text.substr(start, hyphen == std::string::npos ? std::string::npos : hyphen - start));
    if (hyphen == std::string::npos) break;
    start = hyphen + 1;
  }
  if (parts.size() != 3 || parts[0].size() != 4) return text;
  return parts[2] + "." + parts[1] + "." + parts[0];
}

std::string build_d112(db::Pool& pool, const db::Company& company, std::int32_t year,
                       std::uint32_t month, const std::string& caen, bool is_rectificative,
                       const D112Declarant& declarant, std::vector<ValidationIssue>& warnings) {
  const bool caen_ok =
      caen.size() == 4 && caen.find_first_not_of("0123456789") == std::string::npos;
  if (!caen_ok) throw AppError::validation(std::string(kPayrollD112BadCaen));
  if (month < 1 || month > 12) throw AppError::validation(std::string(kPayrollD112BadMonth));
  const FormVersion form =
      lookup_form_version(DeclKind::D112, fmt::format("{:04}-{:02}-01", year, month));
  const PayrollMonth m = compute_payroll_month(pool, company.id, year, month);

  std::vector<D112Employee> records;
  for (const EmployeePayroll& p : m.employees) {
    const db::Employee& e = p.employee;
    if (!util::validate_cnp(e.cnp)) {
      throw AppError::validation(fmt::format(fmt::runtime(kPayrollD112BadCnp), e.full_name, e.cnp));
    }
    // The form requires the hiring date of every insured person.
    if (!e.employment_date || util::trim(*e.employment_date).empty()) {
      throw AppError::validation(fmt::format(fmt::runtime(kNoHiringDate), e.full_name));
    }
    const auto name = words(e.full_name);
    D112Employee r;
    r.cnp = e.cnp;
    r.nume = name.empty() ? "-" : name[0];
    if (name.size() < 2) {
      r.prenume = "-";
    } else {
      for (std::size_t i = 1; i < name.size(); ++i) r.prenume += (i > 1 ? " " : "") + name[i];
    }
    r.data_angajare = d112_dot_date(*e.employment_date);
    r.tip_asigurat = e.tip_asigurat;
    r.tip_contract = e.tip_contract;
    r.exceptie_cas_min = e.exceptie_cas_min;
    r.sediu_cif = e.sediu_cif;
    r.pensionar = e.pensionar;
    r.ore_norma = e.ore_norma < 7 ? 6 : e.ore_norma > 7 ? 8 : 7;
    r.sal1 = lei(p.base_salary);
    r.deducere_totala = lei(p.personal_deduction);
    r.deducere_copii = lei(p.child_deduction);
    if (!p.has_medical_leave) {
      r.venit_brut = lei(p.gross);
      if (p.part_time_minimum) {
        r.cas = lei_of_cents(p.cas_base * kCasRate);
        r.cass = lei_of_cents(p.cass_base * kCassRate);
      } else {
        r.cas = lei(p.cas);
        r.cass = lei(p.cass);
      }
      r.impozit = lei(p.income_tax);
      r.baza_cas = lei(p.cas_base);
      r.baza_cass = lei(p.cass_base);
      r.baza_cam = lei(p.cam_base_gross);
      r.baza_impozit = lei(p.taxable_base_rounded);
      r.zile_lucrate = p.minimum_base_days;
    } else {
      if (e.tip_contract != "N" && !e.pensionar && !exempt_word(e.exceptie_cas_min)) {
        log::warn(kPayrollD112LogTarget, kPartTimeLeave,
                  {{"employee", e.full_name}, {"contract", e.tip_contract}});
      }
      const LeaveBreakdown& l = p.leave;
      r.venit_brut = lei(l.salary_gross);
      r.cas = lei(l.total_cas);
      r.cass = lei(l.total_cass);
      r.impozit = lei(l.total_income_tax);
      r.baza_cas = r.baza_cass = r.baza_cam = lei(l.salary_contribution_base);
      r.baza_impozit = lei(l.total_taxable_base);
      if (p.part_time_minimum) {
        r.baza_diferenta_pt = lei(p.part_time_minimum->minimum_base);
        r.cas_diferenta_pt = lei(p.part_time_minimum->cas_difference);
        r.cass_diferenta_pt = lei(p.part_time_minimum->cass_difference);
      }
      r.zile_lucrate = p.paid_days;
      for (const auto& c : p.medical_leaves) {
        D112MedicalLeave d;
        d.serie = c.serie;
        d.numar = c.numar;
        d.cod_indemnizatie = c.cod_indemnizatie;
        d.data_acordare = d112_dot_date(c.data_acordare);
        d.data_inceput = d112_dot_date(c.data_inceput);
        d.data_sfarsit = d112_dot_date(c.data_sfarsit);
        d.cod_boala = c.cod_boala;
        d.zile_angajator = c.zile_angajator;
        d.zile_fnuass = c.zile_fnuass;
        d.baza_calcul = lei_text(c.baza_calcul);
        d.zile_baza = c.zile_baza;
        d.suma_angajator = lei_text(c.suma_angajator);
        d.suma_fnuass = lei_text(c.suma_fnuass);
        d.procent = c.procent;
        d.loc_prescriere = c.loc_prescriere;
        r.concedii.push_back(std::move(d));
      }
    }
    if (p.extra_income > Decimal()) {
      const std::int64_t x = lei(p.extra_income);
      r.venit_brut += x;
      r.baza_cas += x;
      r.baza_cass += x;
      r.baza_cam += x;
      r.baza_impozit = lei(p.taxable_base_with_extra +
                           (p.has_medical_leave ? p.leave.indemnity_taxable_base : Decimal()));
      if (p.part_time_minimum) {
        r.cas = lei_of_cents((p.cas_base + p.extra_income) * kCasRate);
        r.cass = lei_of_cents((p.cass_base + p.extra_income) * kCassRate);
      } else {
        r.cas = lei(p.cas_with_extra);
        r.cass = lei(p.cass_with_extra);
      }
      r.impozit =
          lei(p.tax_with_extra + (p.has_medical_leave ? p.leave.indemnity_income_tax : Decimal()));
      r.venit_suplimentar = x;
    }
    records.push_back(std::move(r));
  }
  if (records.empty()) throw AppError::validation(std::string(kNoEmployees));

  D112Header h;
  h.nume_declar = cut_chars(declarant.nume, 75);
  h.prenume_declar = cut_chars(declarant.prenume, 75);
  h.functie_declar = cut_chars(declarant.functie, 75);
  h.cif = util::declared_fiscal_code(company.cui);
  h.caen = caen;
  h.den = cut_chars(company.legal_name, 200);
  h.casa_ang = health_fund(company.county);
  h.luna = month;
  h.an = year;
  h.d_rec = is_rectificative;
  h.namespace_uri = form.namespace_uri;
  h.root = form.root;
  if (year > 2026 || (year == 2026 && month > 6)) {
    log::warn(kPayrollD112LogTarget, kNewModel,
              {{"year", std::to_string(year)}, {"month", std::to_string(month)}});
    warnings.push_back({"warning", std::string(kNewModelCode), std::string(kNewModel),
                        std::string(kNewModelHint)});
  }
  return util::xml_pretty_print(
      between_tags_compact(write_d112_xml(h, {kCasRate, kCassRate, kCamRate}, records)));
}

}  // namespace tovanel::domain
