#include "domain/declarations/preflight.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/declarations/preflight.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kCompanyMissing = "Compania selectată nu a fost găsită în baza de date.";
constexpr std::string_view kCompanyMissingHint = "Selectați o companie validă înainte de export.";
constexpr std::string_view kDeclPreflightCompanyCui =
    "CUI-ul firmei «{}» nu este valid (eșuează verificarea mod-11).";
constexpr std::string_view kCompanyCuiHint = "Verificați CUI-ul firmei în Companii.";
constexpr std::string_view kCompanyData = "Denumirea sau adresa firmei este goală.";
constexpr std::string_view kCompanyDataHint = "Completați denumirea și adresa în Companii.";
constexpr std::string_view kNoPhone =
    "Telefonul firmei lipsește: D406 cere datele de contact ale firmei.";
constexpr std::string_view kNoPhoneHint = "Completați telefonul firmei în Companii.";
constexpr std::string_view kNoContact =
    "Persoana de contact a firmei lipsește: D406 cere datele de contact ale firmei.";
constexpr std::string_view kNoContactHint = "Completați persoana de contact în Companii.";
constexpr std::string_view kNotVatPayer = "Firma nu este marcată ca plătitoare de TVA.";
constexpr std::string_view kNotVatPayerHint =
    "D300/D394 se depun de plătitorii de TVA. Verificați setarea în Companii.";
constexpr std::string_view kNoD300 =
    "Firma nu este înregistrată în scopuri de TVA (art. 316 Cod fiscal), deci nu depune decontul "
    "D300. Pentru achizițiile intracomunitare și serviciile cu taxare inversă depune decontul "
    "special D301 (art. 324 Cod fiscal).";
constexpr std::string_view kNoD300Hint =
    "Întocmiți D301 din Rapoarte. Dacă firma este înregistrată în scopuri de TVA, corectați "
    "setarea în Companii.";
constexpr std::string_view kMonthlyFromAcquisition =
    "Firma depune decontul trimestrial, dar în {} {} a făcut o achiziție intracomunitară de "
    "bunuri taxabilă: din acea lună perioada fiscală devine luna calendaristică (art. 322 Cod "
    "fiscal).";
constexpr std::string_view kMonthlyFromAcquisitionHint =
    "Depuneți decontul D300 lunar începând cu acea lună și treceți perioada de TVA a firmei pe "
    "«lunar» în Companii.";
constexpr std::string_view kCustomers =
    "{} client(i) români din perioada selectată au CUI invalid.";
constexpr std::string_view kCustomersHint = "Corectați CUI-ul clienților în Contacte.";
constexpr std::string_view kSuppliers =
    "{} furnizor(i) români din perioada selectată au CUI invalid.";
constexpr std::string_view kSuppliersHint = "Verificați CUI-ul furnizorilor în facturile primite.";
constexpr std::string_view kDeclPreflightUnparsed =
    "{} factură/facturi primite nu au defalcare TVA parsată (net_amount IS NULL).";
constexpr std::string_view kUnparsedHint =
    "Folosiți «Recalculează TVA din XML» în Facturi primite.";
constexpr std::string_view kOldRates =
    "{} vânzări (cote 19%/5%) și {} achiziții (cote 19%/9%/5%) au fost incluse automat în "
    "regularizări (rd. 16 / rd. 32-33).";
constexpr std::string_view kOldRatesHint =
    "Verificați sumele din secțiunea «Regularizări cote vechi» înainte de a depune decontul. "
    "Puteți corecta manual valorile R16/R30 dacă este necesar.";
constexpr std::string_view kNoOperations =
    "Nu există operațiuni în perioada selectată (nicio factură emisă sau primită).";
constexpr std::string_view kNoOperationsHint = "Verificați că perioada selectată este corectă.";
constexpr std::string_view kDeclPreflightStornoDraft =
    "{} factură(i) stornată(e) au nota de credit nefinalizată (DRAFT). Originalul e declarat, "
    "dar nota de credit negativă nu — TVA colectată poate fi supra-declarată. Validați notele "
    "de credit înainte de depunere.";
constexpr std::string_view kStornoDraftHint =
    "Deschideți fiecare factură stornată și validați/trimiteți nota de credit aferentă ca să "
    "neteze TVA colectată din perioadă.";

constexpr std::string_view kWithoutArt331 =
    "Factura primită {} are taxare inversă (art. 331) fără categoria de bunuri sau servicii: "
    "D394 nu o poate declara.";
constexpr std::string_view kWithoutArt331Hint =
    "Deschideți factura în Facturi primite și alegeți categoria art. 331 a liniei cu taxare "
    "inversă, apoi generați din nou declarația.";

enum class CheckSet { D300, D394, Saft };

CheckSet check_set(std::string_view kind) {
  const std::string upper = util::to_upper(kind);
  if (upper == "D394") return CheckSet::D394;
  if (upper == "D406" || upper == "SAFT") return CheckSet::Saft;
  return CheckSet::D300;
}

ValidationIssue issue(std::string_view severity, std::string_view code, std::string message,
                      std::string_view hint) {
  return {std::string(severity), std::string(code), std::move(message), std::string(hint)};
}

// A supplier code counts only when it has the form of a Romanian one: foreign VAT
// numbers are not this check's business.
bool bad_romanian_supplier(const std::string& cui) {
  if (util::trim(cui).size() < 2) return false;
  return util::is_romanian_cui_form(util::normalize_cui(cui)) &&
         util::normalize_cui(cui)[0] != '0' && !util::validate_cui(cui);
}

}  // namespace

std::optional<ValidationIssue> count_storno_draft_credit_notes(db::Pool& pool,
                                                               std::string_view company_id,
                                                               std::string_view from,
                                                               std::string_view to) {
  const std::int64_t n = db::count_storno_draft(pool, company_id, from, to);
  if (n <= 0) return std::nullopt;
  return issue("warning", "D300_STORNO_DRAFT_CN", fmt::format(kDeclPreflightStornoDraft, n),
               kStornoDraftHint);
}

std::vector<ValidationIssue> preflight_declaration(db::Pool& pool, std::string_view company_id,
                                                   std::string_view kind, std::string_view from,
                                                   std::string_view to) {
  const CheckSet set = check_set(kind);
  const bool vat_sets = set != CheckSet::Saft;
  std::vector<ValidationIssue> out;
  const auto company = db::preflight_company(pool, company_id);
  if (!company) {
    out.push_back(issue("error", "FIRMA_LIPSA", std::string(kCompanyMissing), kCompanyMissingHint));
  } else {
    if (!util::validate_cui(company->cui))
      out.push_back(issue("error", "CUI_FIRMA", fmt::format(kDeclPreflightCompanyCui, company->cui),
                          kCompanyCuiHint));
    if (util::trim(company->legal_name).empty() || util::trim(company->address).empty())
      out.push_back(issue("error", "DATE_FIRMA", std::string(kCompanyData), kCompanyDataHint));
    if (set == CheckSet::Saft && util::trim(company->phone).empty())
      out.push_back(issue("error", "TELEFON_FIRMA", std::string(kNoPhone), kNoPhoneHint));
    if (set == CheckSet::Saft && util::trim(company->contact_person).empty())
      out.push_back(issue("error", "PERSOANA_CONTACT", std::string(kNoContact), kNoContactHint));
    // A D300 of a company outside VAT is no return at all; for the other sets a reminder.
    // The status is the period's own: a registration later changes nothing before it.
    const bool payer = db::vat_payer_on(pool, company_id, from);
    if (vat_sets && !payer && util::to_upper(kind) == "D300")
      out.push_back(issue("error", "NEPLATITOR_TVA", std::string(kNoD300), kNoD300Hint));
    else if (vat_sets && !payer)
      out.push_back(
          issue("warning", "NEPLATITOR_TVA", std::string(kNotVatPayer), kNotVatPayerHint));
    // The monthly period runs from the month of the acquisition to the year's end, so the
    // whole year up to the period's end is looked at.
    if (set == CheckSet::D300 && payer && company->vat_period == "quarterly" && to.size() >= 4) {
      const std::string year_start = std::string(to.substr(0, 4)) + "-01-01";
      if (const auto month = db::first_eu_goods_acquisition_month(pool, company_id, year_start, to);
          month && month->size() == 7) {
        const int m = std::atoi(month->substr(5).c_str());
        if (m >= 1 && m <= 12)
          out.push_back(
              issue("warning", "D300_LUNAR_AIC",
                    fmt::format(kMonthlyFromAcquisition,
                                util::ro_month_name(static_cast<unsigned>(m)), month->substr(0, 4)),
                    kMonthlyFromAcquisitionHint));
      }
    }
    std::int64_t bad_customers = 0;
    for (const auto& cui : db::period_customer_cuis(pool, company_id, from, to))
      if (!util::validate_cui(cui)) ++bad_customers;
    if (bad_customers > 0)
      out.push_back(
          issue("warning", "CUI_CLIENTI", fmt::format(kCustomers, bad_customers), kCustomersHint));
    std::int64_t bad_suppliers = 0;
    for (const auto& cui : db::period_supplier_cuis(pool, company_id, from, to))
      if (bad_romanian_supplier(cui)) ++bad_suppliers;
    if (bad_suppliers > 0)
      out.push_back(issue("warning", "CUI_FURNIZORI", fmt::format(kSuppliers, bad_suppliers),
                          kSuppliersHint));
    if (vat_sets) {
      const std::int64_t unparsed = db::count_unparsed_received(pool, company_id, from, to);
      if (unparsed > 0)
        out.push_back(issue("warning", "TVA_NEPARSAT",
                            fmt::format(kDeclPreflightUnparsed, unparsed), kUnparsedHint));
    }
    if (set == CheckSet::D394)
      for (const auto& invoice : db::purchases_without_art331(pool, company_id, from, to))
        out.push_back(issue("error", "D394_ART331_LIPSA", fmt::format(kWithoutArt331, invoice),
                            kWithoutArt331Hint));
    if (set == CheckSet::D300) {
      const std::int64_t sales = db::count_old_rate_sales(pool, company_id, from, to);
      const std::int64_t purchases = db::count_old_rate_purchases(pool, company_id, from, to);
      if (sales > 0 || purchases > 0)
        out.push_back(issue("warning", "D300_COTE_VECHI", fmt::format(kOldRates, sales, purchases),
                            kOldRatesHint));
    }
    if (db::count_period_issued(pool, company_id, from, to) == 0 &&
        db::count_period_received(pool, company_id, from, to) == 0)
      out.push_back(
          issue("warning", "FARA_OPERATIUNI", std::string(kNoOperations), kNoOperationsHint));
  }
  if (vat_sets)
    if (auto storno = count_storno_draft_credit_notes(pool, company_id, from, to))
      out.push_back(std::move(*storno));
  return out;
}

}  // namespace tovanel::domain
