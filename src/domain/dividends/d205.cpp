#include "domain/dividends/d205.hpp"

#include <map>
#include <vector>

#include <fmt/format.h>

#include "db/dividends/dividends.hpp"
#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kMissingCnp =
    "D205 {}: {} dividende rezidente fără CNP beneficiar — completați CNP-ul înainte de export "
    "(nerezidenții se raportează separat în D207).";
constexpr std::string_view kMissingName =
    "D205 {}: {} beneficiar(i) fără nume — completați numele beneficiarului (câmp obligatoriu) "
    "înainte de export. CNP: {}.";
constexpr std::string_view kDeclD205NoBeneficiary =
    "D205: nu există beneficiari de dividende cu CNP pentru anul selectat.";
constexpr std::string_view kDeclD205NoCui = "CUI-ul declarantului este obligatoriu pentru D205.";
constexpr std::string_view kDeclD205BadYear = "An D205 invalid.";
constexpr std::string_view kDeclD205DividendIncome = "08";

struct DeclD205BeneficiaryTotal {
  std::string name;
  Decimal gross;
  Decimal tax;
};

Decimal decl_d205_amount_or_zero(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

std::int64_t decl_d205_whole(const Decimal& d) {
  return std::stoll(d.round_dp(0, RoundingMode::HalfAwayFromZero).to_string());
}

std::string decl_d205_digits_of(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

}  // namespace

std::string build_d205_xml(db::Pool& pool, const db::Company& company, std::int32_t year,
                           bool is_rectificative) {
  const std::string prefix = fmt::format("{:04}", year);
  // Byte order of the CNP; the newest dividend with a name names the beneficiary.
  std::map<std::string, DeclD205BeneficiaryTotal> totals;
  std::size_t without_cnp = 0;
  db::visit_dividends_of_year(pool, company.id, year, [&](const db::DeclaredDividend& d) {
    if (!d.beneficiary_resident || d.beneficiary_type == "PJ") return;
    const std::string cnp = util::trim(d.beneficiary_cnp.value_or(""));
    if (cnp.empty()) {
      ++without_cnp;
      return;
    }
    DeclD205BeneficiaryTotal& t = totals[cnp];
    t.gross += decl_d205_amount_or_zero(d.gross_amount);
    t.tax += decl_d205_amount_or_zero(d.tax_amount);
    if (t.name.empty() && d.shareholder) t.name = util::trim(*d.shareholder);
  });
  if (without_cnp > 0) {
    throw AppError::validation(fmt::format(fmt::runtime(kMissingCnp), year, without_cnp));
  }
  std::vector<std::string> unnamed;
  for (const auto& [cnp, t] : totals) {
    if (t.name.empty()) unnamed.push_back(cnp);
  }
  if (!unnamed.empty()) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kMissingName), year, unnamed.size(), fmt::join(unnamed, ", ")));
  }
  if (totals.empty()) throw AppError::validation(std::string(kDeclD205NoBeneficiary));
  // D207 refuses a declarant without a CUI; so does this declaration.
  const std::string cui = decl_d205_digits_of(company.cui);
  if (cui.empty()) throw AppError::validation(std::string(kDeclD205NoCui));
  if (year < 1 || year > 9999) throw AppError::validation(std::string(kDeclD205BadYear));
  const FormVersion form = lookup_form_version(DeclKind::D205, prefix + "-12-31");

  struct Row {
    std::string cnp;
    std::string name;
    std::int64_t base;
    std::int64_t tax;
  };
  std::vector<Row> rows;
  std::int64_t total_base = 0;
  std::int64_t total_tax = 0;
  for (const auto& [cnp, t] : totals) {
    rows.push_back({cnp, util::sanitize_xml_text(t.name, 75), decl_d205_whole(t.gross),
                    decl_d205_whole(t.tax)});
    total_base += rows.back().base;
    total_tax += rows.back().tax;
  }
  const std::string nrben = std::to_string(rows.size());
  const std::string address =
      util::sanitize_xml_text(fmt::format("{}, {}, {}", util::trim(company.address),
                                          util::trim(company.city), util::trim(company.county)),
                              200);
  const std::string name = util::sanitize_xml_text(util::trim(company.legal_name), 75);
  const std::string year_text = std::to_string(year);
  const std::string control =
      std::to_string(static_cast<std::int64_t>(rows.size()) + total_base + total_tax);
  const std::string base_text = std::to_string(total_base);
  const std::string tax_text = std::to_string(total_tax);

  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, form.root,
                        {{"xmlns", form.namespace_uri},
                         {"luna", "12"},
                         {"an", year_text},
                         {"d_rec", is_rectificative ? "1" : "0"},
                         {"cui", cui},
                         {"adresa", address},
                         {"den", name},
                         {"nume_declar", name},
                         {"prenume_declar", "-"},
                         {"functie_declar", "Administrator"},
                         {"totalPlata_A", control}});
  util::write_xml_empty(w, "sect_II",
                        {{"tip_venit", kDeclD205DividendIncome},
                         {"nrben", nrben},
                         {"Tcastig", "0"},
                         {"Tpierd", "0"},
                         {"T_VB", "0"},
                         {"T_GAR", "0"},
                         {"Tbaza", base_text},
                         {"Timp", tax_text}});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const std::string id = std::to_string(i + 1);
    const std::string base = std::to_string(r.base);
    const std::string tax = std::to_string(r.tax);
    const std::string net = std::to_string(r.base - r.tax);
    util::write_xml_empty(w, "benef",
                          {{"id_inreg", id},
                           {"tip_venit1", kDeclD205DividendIncome},
                           {"tip_plata", "2"},
                           {"Rezid", "1"},
                           {"cifR", r.cnp},
                           {"den1", r.name},
                           {"baza1", base},
                           {"imp1", tax},
                           {"divid_D", base},
                           {"divid_P", net}});
  }
  util::write_xml_end(w, form.root);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
}

}  // namespace tovanel::domain
