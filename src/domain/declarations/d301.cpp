#include "domain/declarations/d301.hpp"

#include <array>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kDeclD301Empty =
    "D301: nu există operațiuni de raportat în nicio secțiune pentru perioada selectată.";
constexpr std::string_view kR5b =
    "D301 R5b: pentru declarație inițială (d_rec=0), temei trebuie să fie 2 (nu 1). Rectificați "
    "valoarea atributului `temei` la 2.";
constexpr std::string_view kDeclD301BadType =
    "D301: rândul {} are tip_operatie={} invalid (valori acceptate: 1, 2, 3, 4, 5). Selectați "
    "tipul corect din lista derulantă înainte de export.";
constexpr std::string_view kNoBank = "Banca declarantului este obligatorie pentru D301.";
constexpr std::string_view kNoIban =
    "Contul bancar (IBAN) al declarantului este obligatoriu pentru D301.";

std::string decl_d301_fixed(const Decimal& d, unsigned places) {
  const Decimal r = d.round_dp(places, RoundingMode::HalfAwayFromZero);
  return (r.is_zero() ? Decimal() : r).to_string_fixed(places, RoundingMode::HalfAwayFromZero);
}

std::string decl_d301_clean(const std::string& text, std::size_t limit) {
  return util::sanitize_xml_text(util::trim(text), limit);
}

}  // namespace

D301Header build_d301_header(const D301Company& c, std::string cif_digits, std::uint32_t luna,
                             std::int32_t an, std::uint8_t d_rec) {
  D301Header h;
  h.cif = std::move(cif_digits);
  h.denumire = util::truncate_code_points(c.legal_name, 200);
  h.adresa = util::trim(c.address) + ", " + util::trim(c.city) + ", " + util::trim(c.county);
  h.telefon = c.phone.value_or("");
  h.email = c.email.value_or("");
  h.banca = c.bank_name.value_or("");
  h.cont = c.iban.value_or("");
  h.nume_declarant = util::truncate_code_points(c.legal_name, 75);
  h.prenume_declarant = "-";
  h.functia_declarant = "Administrator";
  h.luna = luna;
  h.an = an;
  h.d_rec = d_rec;
  h.temei = d_rec == 0 ? 2 : 1;
  h.pers_inreg = c.vat_payer ? 2 : 1;
  return h;
}

std::string d301_nr_evid(std::uint32_t luna, std::int32_t an, bool transport) {
  const auto yy = [](std::int64_t year) { return std::llabs(year) % 100; };
  const std::uint32_t next_month = luna < 12 ? luna + 1 : 1;
  const std::int64_t next_year = luna < 12 ? an : std::int64_t(an) + 1;
  const std::string base = fmt::format("1030101{:02}{:02}25{:02}{:02}{}000", luna, yy(an),
                                       next_month, yy(next_year), transport ? 1 : 0);
  int digits = 0;
  for (char c : base)
    if (c >= '0' && c <= '9') digits += c - '0';
  return base + fmt::format("{:02}", digits % 100);
}

std::string write_d301_xml(const D301Header& h, const std::vector<D301Sectiune>& rows,
                           const FormVersion& version) {
  if (rows.empty()) throw AppError::validation(std::string(kDeclD301Empty));
  if (h.d_rec == 0 && h.temei == 1) throw AppError::validation(std::string(kR5b));
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].tip_operatie < 1 || rows[i].tip_operatie > 5)
      throw AppError::validation(fmt::format(kDeclD301BadType, i + 1, rows[i].tip_operatie));
  std::array<std::pair<Decimal, Decimal>, 5> sums{};
  bool transport = false;
  for (const auto& r : rows) {
    auto& s = sums[r.tip_operatie - 1];
    s.first += r.baza;
    s.second += r.tva;
    transport = transport || r.tip_operatie == 2;
  }
  // The form's control sum: bases and VAT together, rounded once.
  Decimal total;
  for (const auto& [b, v] : sums) total += b + v;
  const std::string nr_evid = d301_nr_evid(h.luna, h.an, transport);
  const std::string banca = decl_d301_clean(h.banca, 50);
  const std::string cont = decl_d301_clean(h.cont, 50);
  if (banca.empty()) throw AppError::validation(std::string(kNoBank));
  if (cont.empty()) throw AppError::validation(std::string(kNoIban));

  std::vector<std::pair<std::string, std::string>> root = {
      {"xmlns", version.namespace_uri},
      {"luna", std::to_string(h.luna)},
      {"an", std::to_string(h.an)},
      {"d_rec", std::to_string(h.d_rec)},
      {"mijl_trans", transport ? "1" : "0"},
      {"temei", std::to_string(h.temei)},
      {"cif", util::trim(h.cif)},
      {"denumire", decl_d301_clean(h.denumire, 200)},
      {"adresa", decl_d301_clean(h.adresa, 1000)},
  };
  using Optional = std::tuple<const char*, const std::string*, std::size_t>;
  const std::array<Optional, 3> optional = {Optional{"telefon", &h.telefon, 15},
                                            Optional{"fax", &h.fax, 15},
                                            Optional{"email", &h.email, 200}};
  for (const auto& [name, value, limit] : optional) {
    std::string v = decl_d301_clean(*value, limit);
    if (!v.empty()) root.emplace_back(name, std::move(v));
  }
  root.emplace_back("banca", banca);
  root.emplace_back("cont", cont);
  root.emplace_back("pers_inreg", std::to_string(h.pers_inreg));
  root.emplace_back("nr_evid", nr_evid);
  for (std::size_t k = 0; k < sums.size(); ++k) {
    root.emplace_back(fmt::format("baza{}", k + 1), decl_d301_fixed(sums[k].first, 2));
    root.emplace_back(fmt::format("tva{}", k + 1), decl_d301_fixed(sums[k].second, 2));
  }
  root.emplace_back("totalPlata_A", total.round_dp(0, RoundingMode::HalfAwayFromZero).to_string());
  root.emplace_back("nume_declarant", decl_d301_clean(h.nume_declarant, 75));
  root.emplace_back("prenume_declarant", decl_d301_clean(h.prenume_declarant, 75));
  root.emplace_back("functia_declarant", decl_d301_clean(h.functia_declarant, 50));

  const auto attributes = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<util::XmlAttribute> out;
    out.reserve(list.size());
    for (const auto& [n, v] : list) out.push_back({n, v});
    return out;
  };
  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, version.root, attributes(root));
  for (const auto& r : rows)
    util::write_xml_empty(
        w, "sectiune",
        attributes({{"tip_operatie", std::to_string(r.tip_operatie)},
                    {"nr_doc", decl_d301_clean(r.nr_doc, 20)},
                    {"data_doc", util::trim(r.data_doc)},
                    {"val_valuta", decl_d301_fixed(r.val_valuta, 2)},
                    {"tip_valuta", decl_d301_clean(util::ascii_upper(util::trim(r.tip_valuta)), 3)},
                    {"curs_valutar", decl_d301_fixed(r.curs_valutar, 4)},
                    {"baza", decl_d301_fixed(r.baza, 2)},
                    {"tva", decl_d301_fixed(r.tva, 2)}}));
  util::write_xml_end(w, version.root);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
}

}  // namespace tovanel::domain
