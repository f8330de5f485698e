#include "decl/preflight.hpp"

#include <fmt/format.h>

#include "db/declarations/preflight.hpp"
#include "decl/cui.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"

namespace tovanel::decl {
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
         util::normalize_cui(cui)[0] != '0' && !validate_cui(cui);
}

}  // namespace

std::optional<ValidationIssue> count_storno_draft_credit_notes(db::Pool& pool,
                                                               std::string_view company_id,
                                                               std::string_view from,
                                                               std::string_view to) {
  const std::int64_t n = db::decl::count_storno_draft(pool, company_id, from, to);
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
  const auto company = db::decl::preflight_company(pool, company_id);
  if (!company) {
    out.push_back(issue("error", "FIRMA_LIPSA", std::string(kCompanyMissing), kCompanyMissingHint));
  } else {
    if (!validate_cui(company->cui))
      out.push_back(issue("error", "CUI_FIRMA", fmt::format(kDeclPreflightCompanyCui, company->cui),
                          kCompanyCuiHint));
    if (util::trim(company->legal_name).empty() || util::trim(company->address).empty())
      out.push_back(issue("error", "DATE_FIRMA", std::string(kCompanyData), kCompanyDataHint));
    if (set == CheckSet::Saft && util::trim(company->phone).empty())
      out.push_back(issue("error", "TELEFON_FIRMA", std::string(kNoPhone), kNoPhoneHint));
    if (set == CheckSet::Saft && util::trim(company->contact_person).empty())
      out.push_back(issue("error", "PERSOANA_CONTACT", std::string(kNoContact), kNoContactHint));
    if (vat_sets && !company->vat_payer)
      out.push_back(
          issue("warning", "NEPLATITOR_TVA", std::string(kNotVatPayer), kNotVatPayerHint));
    std::int64_t bad_customers = 0;
    for (const auto& cui : db::decl::period_customer_cuis(pool, company_id, from, to))
      if (!validate_cui(cui)) ++bad_customers;
    if (bad_customers > 0)
      out.push_back(
          issue("warning", "CUI_CLIENTI", fmt::format(kCustomers, bad_customers), kCustomersHint));
    std::int64_t bad_suppliers = 0;
    for (const auto& cui : db::decl::period_supplier_cuis(pool, company_id, from, to))
      if (bad_romanian_supplier(cui)) ++bad_suppliers;
    if (bad_suppliers > 0)
      out.push_back(issue("warning", "CUI_FURNIZORI", fmt::format(kSuppliers, bad_suppliers),
                          kSuppliersHint));
    if (vat_sets) {
      const std::int64_t unparsed = db::decl::count_unparsed_received(pool, company_id, from, to);
      if (unparsed > 0)
        out.push_back(issue("warning", "TVA_NEPARSAT",
                            fmt::format(kDeclPreflightUnparsed, unparsed), kUnparsedHint));
    }
    if (set == CheckSet::D300) {
      const std::int64_t sales = db::decl::count_old_rate_sales(pool, company_id, from, to);
      const std::int64_t purchases = db::decl::count_old_rate_purchases(pool, company_id, from, to);
      if (sales > 0 || purchases > 0)
        out.push_back(issue("warning", "D300_COTE_VECHI", fmt::format(kOldRates, sales, purchases),
                            kOldRatesHint));
    }
    if (db::decl::count_period_issued(pool, company_id, from, to) == 0 &&
        db::decl::count_period_received(pool, company_id, from, to) == 0)
      out.push_back(
          issue("warning", "FARA_OPERATIUNI", std::string(kNoOperations), kNoOperationsHint));
  }
  if (vat_sets)
    if (auto storno = count_storno_draft_credit_notes(pool, company_id, from, to))
      out.push_back(std::move(*storno));
  return out;
}

}  // namespace tovanel::decl
