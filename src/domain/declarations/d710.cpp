#include "domain/declarations/d710.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "domain/declarations/evidence.hpp"
#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kD710Empty =
    "D710: lista de obligații rectificate este goală. Adăugați cel puțin o obligație "
    "(cod_oblig + cod_bugetar + scadenta).";
constexpr std::string_view kD710BadMonth = "D710: luna {} este invalidă — trebuie să fie 1-12.";
constexpr std::string_view kNoCorrected =
    "D710: obligația {} (cod_oblig={}) nu are nicio sumă corectă (C) completată. Introduceți cel "
    "puțin suma datorată corectă (suma_dat_C) — aceasta reprezintă totalul corect, NU diferența "
    "față de suma inițial declarată.";

std::int64_t d710_whole(const FormAmount& a) {
  return a.value.round_dp(0, util::RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

std::string d710_cleaned(const std::string& text, std::size_t limit) {
  return util::sanitize_xml_text(util::trim(text), limit);
}

}  // namespace

void from_json(const util::Json& in, D710Header& out) {
  util::json_detail::expect_object(in);
  read_field(in, "cui", out.cui);
  read_field(in, "den", out.den);
  read_field(in, "adresa", out.adresa);
  read_field(in, "luna", out.luna);
  read_field(in, "an", out.an);
  read_field(in, "dAnulare", out.d_anulare);
  read_defaulted(in, "rectificativa", out.rectificativa);
  read_field(in, "temei", out.temei);
  read_field(in, "telefon", out.telefon);
  read_field(in, "fax", out.fax);
  read_field(in, "mail", out.mail);
  read_field(in, "cifR", out.cif_r);
  read_field(in, "denR", out.den_r);
  read_field(in, "adrR", out.adr_r);
  read_field(in, "telR", out.tel_r);
  read_field(in, "faxR", out.fax_r);
  read_field(in, "emailR", out.email_r);
  read_field(in, "cifS", out.cif_s);
  read_field(in, "dSucc", out.d_succ);
  read_field(in, "dDizolv", out.d_dizolv);
  read_field(in, "dEnergie", out.d_energie);
  read_field(in, "dModif", out.d_modif);
  read_field(in, "numeDeclar", out.nume_declar);
  read_field(in, "prenumeDeclar", out.prenume_declar);
  read_field(in, "functieDeclar", out.functie_declar);
}

void from_json(const util::Json& in, D710Obligation& out) {
  util::json_detail::expect_object(in);
  read_field(in, "codOblig", out.cod_oblig);
  read_field(in, "codBugetar", out.cod_bugetar);
  read_field(in, "scadenta", out.scadenta);
  read_field(in, "nrEvid", out.nr_evid);
  read_field(in, "sumaDatI", out.suma_dat_i);
  read_field(in, "sumaDatC", out.suma_dat_c);
  read_field(in, "sumaDedI", out.suma_ded_i);
  read_field(in, "sumaDedC", out.suma_ded_c);
  read_field(in, "sumaPlataI", out.suma_plata_i);
  read_field(in, "sumaPlataC", out.suma_plata_c);
  read_field(in, "sumaRestI", out.suma_rest_i);
  read_field(in, "sumaRestC", out.suma_rest_c);
  read_field(in, "cota", out.cota);
  read_defaulted(in, "denOblig", out.den_oblig);
}

void from_json(const util::Json& in, D710Input& out) {
  util::json_detail::expect_object(in);
  read_field(in, "header", out.header);
  read_field(in, "obligations", out.obligations);
}

std::string write_d710_xml(const D710Input& input) {
  const D710Header& h = input.header;
  if (input.obligations.empty()) throw AppError::validation(std::string(kD710Empty));
  if (h.luna < 1 || h.luna > 12) throw AppError::validation(fmt::format(kD710BadMonth, h.luna));
  for (std::size_t i = 0; i < input.obligations.size(); ++i) {
    const auto& o = input.obligations[i];
    if (!o.suma_dat_c && !o.suma_ded_c && !o.suma_plata_c && !o.suma_rest_c)
      throw AppError::validation(fmt::format(kNoCorrected, i + 1, o.cod_oblig));
  }
  const FormVersion version =
      lookup_form_version(DeclKind::D710, fmt::format("{:04}-{:02}-01", h.an, h.luna));

  std::int64_t total = 0;
  std::vector<std::vector<std::pair<std::string, std::string>>> rows;
  for (const auto& o : input.obligations) {
    std::vector<std::pair<std::string, std::string>> row = {
        {"cod_oblig", std::to_string(o.cod_oblig)},
        {"cod_bugetar", d710_cleaned(o.cod_bugetar, 10)},
        {"scadenta", util::trim(o.scadenta)},
        {"nr_evid",
         obligation_evidence_number(o.nr_evid, h.luna, h.an, o.cod_oblig, util::trim(o.scadenta))}};
    const std::array<std::pair<const char*, const std::optional<FormAmount>*>, 8> amounts = {{
        {"suma_dat_I", &o.suma_dat_i},
        {"suma_dat_C", &o.suma_dat_c},
        {"suma_ded_I", &o.suma_ded_i},
        {"suma_ded_C", &o.suma_ded_c},
        {"suma_plata_I", &o.suma_plata_i},
        {"suma_plata_C", &o.suma_plata_c},
        {"suma_rest_I", &o.suma_rest_i},
        {"suma_rest_C", &o.suma_rest_c},
    }};
    for (const auto& [name, value] : amounts) {
      if (!*value) continue;
      const std::int64_t v = d710_whole(**value);
      total += v;
      row.emplace_back(name, std::to_string(v));
    }
    if (o.cota) row.emplace_back("cota", std::to_string(*o.cota));
    rows.push_back(std::move(row));
  }

  std::vector<std::pair<std::string, std::string>> root = {{"xmlns", version.namespace_uri},
                                                           {"luna", std::to_string(h.luna)},
                                                           {"an", std::to_string(h.an)}};
  const auto small = [&](const char* name, const std::optional<std::uint8_t>& v) {
    if (v) root.emplace_back(name, std::to_string(*v));
  };
  const auto opt = [&](const char* name, const std::optional<std::string>& v, std::size_t limit) {
    if (v) root.emplace_back(name, limit == 0 ? util::trim(*v) : d710_cleaned(*v, limit));
  };
  small("d_succ", h.d_succ);
  small("d_dizolv", h.d_dizolv);
  small("d_energie", h.d_energie);
  small("d_modif", h.d_modif);
  root.emplace_back("d_anulare", std::to_string(h.d_anulare));
  small("temei", h.temei);
  if (h.rectificativa) root.emplace_back("d_recN", "1");
  root.emplace_back("nume_declar", d710_cleaned(h.nume_declar, 75));
  root.emplace_back("prenume_declar", d710_cleaned(h.prenume_declar, 75));
  root.emplace_back("functie_declar", d710_cleaned(h.functie_declar, 50));
  root.emplace_back("cui", util::declared_fiscal_code(h.cui));
  opt("cifS", h.cif_s, 0);
  root.emplace_back("den", d710_cleaned(h.den, 200));
  root.emplace_back("adresa", d710_cleaned(h.adresa, 1000));
  opt("telefon", h.telefon, 15);
  opt("fax", h.fax, 15);
  opt("mail", h.mail, 200);
  opt("cifR", h.cif_r, 0);
  opt("denR", h.den_r, 200);
  opt("adrR", h.adr_r, 1000);
  opt("telR", h.tel_r, 15);
  opt("faxR", h.fax_r, 15);
  opt("emailR", h.email_r, 200);
  root.emplace_back("totalPlata_A", std::to_string(total > 0 ? total : 0));

  const auto attributes = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<util::XmlAttribute> out;
    out.reserve(list.size());
    for (const auto& [n, v] : list) out.push_back({n, v});
    return out;
  };
  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, version.root, attributes(root));
  for (const auto& row : rows) util::write_xml_empty(w, "obligatie", attributes(row));
  util::write_xml_end(w, version.root);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
}

}  // namespace tovanel::domain
