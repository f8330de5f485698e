#include "domain/dividends/d207.hpp"

#include <map>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "db/dividends/dividends.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kNamespace = "mfp:anaf:dgti:d207:declaratie:v2";
constexpr std::string_view kRoot = "declaratie207";
constexpr std::string_view kD207NoName =
    "D207: un beneficiar nerezident nu are nume (den1) — completați-l.";
constexpr std::string_view kNoCountry =
    "D207: beneficiarul nerezident „{}” nu are țara de rezidență (Stat_R) — completați codul de "
    "țară (ex. DE, FR, NL).";
constexpr std::string_view kD207NoBeneficiary =
    "D207: nu există beneficiari nerezidenți pentru anul selectat.";
constexpr std::string_view kD207NoCui = "CUI-ul declarantului este obligatoriu pentru D207.";
constexpr std::string_view kD207DividendIncome = "01";

struct D207BeneficiaryTotal {
  std::string name;
  std::string country;
  std::optional<std::string> cnp;
  std::optional<std::string> foreign_tax_id;
  Decimal gross;
  Decimal tax;
};

std::optional<std::string> d207_present(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  std::string t = util::trim(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

Decimal d207_amount_or_zero(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

std::int64_t d207_whole(const Decimal& d) {
  return std::stoll(d.round_dp(0, RoundingMode::HalfAwayFromZero).to_string());
}

std::string keep_ascii_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

}  // namespace

std::string build_d207_xml(db::Pool& pool, const db::Company& company, std::int32_t year,
                           bool is_rectificative) {
  std::map<std::pair<std::string, std::string>, D207BeneficiaryTotal> totals;
  db::visit_dividends_of_year(pool, company.id, year, [&](const db::DeclaredDividend& d) {
    if (d.beneficiary_resident) return;
    const auto name = d207_present(d.shareholder);
    if (!name) throw AppError::validation(std::string(kD207NoName));
    const auto country = d207_present(d.beneficiary_country);
    if (!country) throw AppError::validation(fmt::format(fmt::runtime(kNoCountry), *name));
    const std::string upper = util::to_upper(*country);
    const auto foreign = d207_present(d.beneficiary_foreign_tax_id);
    const auto cnp = d207_present(d.beneficiary_cnp);
    const std::string id = foreign ? *foreign : cnp ? *cnp : *name;
    auto [it, created] = totals.try_emplace({upper, id});
    if (created) it->second = {*name, upper, cnp, foreign, Decimal(), Decimal()};
    it->second.gross += d207_amount_or_zero(d.gross_amount);
    it->second.tax += d207_amount_or_zero(d.tax_amount);
  });
  if (totals.empty()) throw AppError::validation(std::string(kD207NoBeneficiary));
  const std::string cui = keep_ascii_digits(company.cui);
  if (cui.empty()) throw AppError::validation(std::string(kD207NoCui));

  std::int64_t base = 0;
  std::int64_t tax = 0;
  for (const auto& [key, t] : totals) {
    base += d207_whole(t.gross);
    tax += d207_whole(t.tax);
  }
  const std::string legal = util::trim(company.legal_name);
  const std::string short_name = util::sanitize_xml_text(util::truncate_code_points(legal, 75), 75);
  const std::string long_name =
      util::sanitize_xml_text(util::truncate_code_points(legal, 200), 200);
  const std::string address =
      util::sanitize_xml_text(fmt::format("{}, {}, {}", util::trim(company.address),
                                          util::trim(company.city), util::trim(company.county)),
                              1000);
  const std::string year_text = std::to_string(year);
  const std::string count = std::to_string(totals.size());
  const std::string control = std::to_string(static_cast<std::int64_t>(totals.size()) + base + tax);
  const std::string base_text = std::to_string(base);
  const std::string tax_text = std::to_string(tax);

  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, kRoot,
                        {{"xmlns", kNamespace},
                         {"luna", "12"},
                         {"an", year_text},
                         {"d_rec", is_rectificative ? "1" : "0"},
                         {"nume_declar", short_name},
                         {"prenume_declar", "-"},
                         {"functie_declar", "Administrator"},
                         {"cui", cui},
                         {"den", long_name},
                         {"adresa", address},
                         {"totalPlata_A", control}});
  util::write_xml_empty(w, "sect_II",
                        {{"tip_venit", kD207DividendIncome},
                         {"nrben", count},
                         {"Tscutit", "0"},
                         {"Tbaza", base_text},
                         {"Timp", tax_text},
                         {"Timps", "0"}});
  std::size_t row = 0;
  for (const auto& [key, t] : totals) {
    const std::string id = std::to_string(++row);
    const std::string name = util::sanitize_xml_text(t.name, 100);
    const std::string cnp_digits = t.cnp ? keep_ascii_digits(*t.cnp) : std::string();
    const std::string row_base = std::to_string(d207_whole(t.gross));
    const std::string row_tax = std::to_string(d207_whole(t.tax));
    std::vector<util::XmlAttribute> attributes = {{"id_inreg", id},
                                                  {"tip_venit1", kD207DividendIncome},
                                                  {"den1", name},
                                                  {"Stat_R", t.country}};
    if (!cnp_digits.empty()) attributes.push_back({"cifR", cnp_digits});
    if (t.foreign_tax_id) attributes.push_back({"cifS", *t.foreign_tax_id});
    attributes.push_back({"baza1", row_base});
    attributes.push_back({"imp1", row_tax});
    attributes.push_back({"imps1", "0"});
    attributes.push_back({"Act_N", "1"});
    util::write_xml_empty(w, "benef", attributes);
  }
  util::write_xml_end(w, kRoot);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
}

}  // namespace tovanel::domain
