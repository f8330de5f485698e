#include "domain/declarations/d700.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "domain/declarations/form_json.hpp"
#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kNoSection =
    "D700: nicio bifă activă (A, B, C, D, F, G). Selectați cel puțin o secțiune.";
constexpr std::string_view kNoSubTick =
    "D700 R51: Bifa_B=1 necesită cel puțin o sub-bifă activă (Bifa_B3=TVA la încasare, "
    "Bifa_B11=anulare TVA la încasare, sau Bifa_B8=altă obligație din secțiunea B). Selectați "
    "sub-bifa corespunzătoare mențiunii.";

constexpr std::array<std::string_view, 6> kTva = {"inregistrare",
                                                  "anulare",
                                                  "trecerea_la_lunar",
                                                  "trecerea_la_trimestrial",
                                                  "tva_la_incasare_inregistrare",
                                                  "tva_la_incasare_anulare"};
constexpr std::array<std::string_view, 4> kRegim = {"trecerea_la_micro", "trecerea_la_profit",
                                                    "modificare_frecventa_profit_lunar",
                                                    "modificare_frecventa_profit_trimestrial"};

// A value string, or an object whose one key is a value string and whose value is null.
template <std::size_t N>
std::size_t read_variant(const util::Json& in, const std::array<std::string_view, N>& names) {
  std::string name;
  if (in.is_string()) {
    name = in.get<std::string>();
  } else if (in.is_object() && in.size() == 1 && in.begin().value().is_null()) {
    name = in.begin().key();
  } else {
    throw util::JsonFieldError::wrong_type(in, "a string");
  }
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return i;
  std::string list;
  for (const auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  throw util::JsonFieldError::bad_value(
      fmt::format("unknown variant `{}`, expected one of {}", name, list));
}

std::string d700_clean(const std::optional<std::string>& t, std::size_t limit) {
  return t ? util::sanitize_xml_text(util::trim(*t), limit) : std::string();
}

}  // namespace

void from_json(const util::Json& in, TvaMentiune& out) {
  out = static_cast<TvaMentiune>(read_variant(in, kTva));
}
void from_json(const util::Json& in, RegimFiscal& out) {
  out = static_cast<RegimFiscal>(read_variant(in, kRegim));
}

void from_json(const util::Json& in, D700SectA& out) {
  util::json_detail::expect_object(in);
  read_field(in, "cui", out.cui);
  read_field(in, "den", out.den);
  read_field(in, "adresa", out.adresa);
  read_field(in, "judetCod", out.judet_cod);
  read_field(in, "formaJuridica", out.forma_juridica);
  read_field(in, "reprNume", out.repr_nume);
  read_field(in, "reprPrenume", out.repr_prenume);
  read_defaulted(in, "reprCnp", out.repr_cnp);
  read_field(in, "reprFunctie", out.repr_functie);
  read_defaulted(in, "telefon", out.telefon);
  read_defaulted(in, "email", out.email);
}

void from_json(const util::Json& in, D700SectB& out) {
  util::json_detail::expect_object(in);
  read_field(in, "tvaMentiune", out.tva_mentiune);
  read_field(in, "tvaData", out.tva_data);
  read_field(in, "regimFiscal", out.regim_fiscal);
  read_field(in, "regimFiscalData", out.regim_fiscal_data);
  read_defaulted(in, "alteMentiuni", out.alte_mentiuni);
}

void from_json(const util::Json& in, SediuSecundar& out) {
  util::json_detail::expect_object(in);
  read_field(in, "judetCod", out.judet_cod);
  read_field(in, "adresa", out.adresa);
  read_field(in, "tip", out.tip);
}

void from_json(const util::Json& in, D700SectC& out) {
  util::json_detail::expect_object(in);
  read_defaulted(in, "sediiSecundare", out.sedii_secundare);
  read_field(in, "domiciliuFiscalNou", out.domiciliu_fiscal_nou);
}

void from_json(const util::Json& in, D700SectD& out) {
  util::json_detail::expect_object(in);
  read_field(in, "motiv", out.motiv);
  read_field(in, "dataRadiere", out.data_radiere);
}

void from_json(const util::Json& in, D700Input& out) {
  util::json_detail::expect_object(in);
  read_field(in, "luna", out.luna);
  read_field(in, "an", out.an);
  read_field(in, "felD", out.fel_d);
  read_field(in, "decInreg", out.dec_inreg);
  read_defaulted(in, "totalPlataA", out.total_plata_a);
  read_defaulted(in, "cif", out.cif);
  read_defaulted(in, "den", out.den);
  read_field(in, "numeDecl", out.nume_decl);
  read_field(in, "prenDecl", out.pren_decl);
  read_field(in, "funcDecl", out.func_decl);
  read_defaulted(in, "bifaA", out.bifa_a);
  read_defaulted(in, "bifaB", out.bifa_b);
  read_defaulted(in, "bifaC", out.bifa_c);
  read_defaulted(in, "bifaD", out.bifa_d);
  read_defaulted(in, "bifaF", out.bifa_f);
  read_defaulted(in, "bifaG", out.bifa_g);
  read_defaulted(in, "bifa3b", out.bifa3b);
  read_defaulted(in, "bifaB3", out.bifa_b3);
  read_defaulted(in, "bifaB11", out.bifa_b11);
  read_defaulted(in, "bifa113b", out.bifa113b);
  read_field(in, "data3b", out.data3b);
  read_defaulted(in, "bifaB8", out.bifa_b8);
  read_field(in, "bifa8b", out.bifa8b);
  read_field(in, "sectA", out.sect_a);
  read_field(in, "sectB", out.sect_b);
  read_field(in, "sectC", out.sect_c);
  read_field(in, "sectD", out.sect_d);
}

std::string write_d700_xml(const D700Input& in, std::string_view today) {
  const bool a = in.sect_a.has_value() || in.bifa_a;
  const bool b = in.bifa_b || (in.sect_b && (in.sect_b->tva_mentiune || in.sect_b->regim_fiscal ||
                                             !in.sect_b->alte_mentiuni.empty()));
  const bool c =
      in.bifa_c ||
      (in.sect_c && (in.sect_c->domiciliu_fiscal_nou || !in.sect_c->sedii_secundare.empty()));
  const bool d = in.bifa_d || (in.sect_d && (in.sect_d->motiv || in.sect_d->data_radiere));
  const bool f = in.bifa_f;
  const bool g = in.bifa_g;
  const int active = int{a} + int{b} + int{c} + int{d} + int{f} + int{g};
  if (active == 0) throw AppError::validation(std::string(kNoSection));
  if (b && !in.bifa_b3 && !in.bifa_b11 && !in.bifa_b8)
    throw AppError::validation(std::string(kNoSubTick));
  const FormVersion version = lookup_form_version(DeclKind::D700, today);

  std::string cif, den;
  if (!in.cif.empty())
    cif = util::declared_fiscal_code(in.cif);
  else if (in.sect_a)
    cif = util::declared_fiscal_code(in.sect_a->cui);
  if (!in.den.empty())
    den = util::sanitize_xml_text(util::trim(in.den), 200);
  else if (in.sect_a)
    den = util::sanitize_xml_text(util::trim(in.sect_a->den), 200);
  const std::string nume = d700_clean(in.nume_decl, 75);
  const std::string pren = d700_clean(in.pren_decl, 75);
  const std::string func = d700_clean(in.func_decl, 50);

  std::vector<std::pair<std::string, std::string>> attrs = {{"xmlns", version.namespace_uri}};
  if (in.an) attrs.emplace_back("an", std::to_string(*in.an));
  if (in.luna) attrs.emplace_back("luna", std::to_string(*in.luna));
  attrs.emplace_back("felD", std::to_string(in.fel_d ? *in.fel_d : 2));
  if (in.dec_inreg) attrs.emplace_back("dec_inreg", util::trim(*in.dec_inreg));
  attrs.emplace_back("totalPlata_A",
                     std::to_string(in.total_plata_a != 0 ? in.total_plata_a : active));
  attrs.emplace_back("cif", cif);
  attrs.emplace_back("den", den);
  if (!nume.empty()) attrs.emplace_back("nume_decl", nume);
  if (!pren.empty()) attrs.emplace_back("pren_decl", pren);
  if (!func.empty()) attrs.emplace_back("func_decl", func);
  const auto tick = [&](const char* name, bool on) {
    if (on) attrs.emplace_back(name, "1");
  };
  tick("Bifa_A", a);
  tick("Bifa_B", b);
  tick("Bifa_C", c);
  tick("Bifa_D", d);
  tick("Bifa_F", f);
  tick("Bifa_G", g);
  tick("Bifa_3b", in.bifa3b);
  tick("Bifa_B3", in.bifa_b3);
  tick("Bifa_B11", in.bifa_b11);
  tick("Bifa11_3b", in.bifa113b);
  if (in.bifa113b && in.data3b) attrs.emplace_back("Data_3b", util::trim(*in.data3b));
  tick("Bifa_B8", in.bifa_b8);
  if (in.bifa_b8 && in.bifa8b) attrs.emplace_back("Bifa_8b", std::to_string(*in.bifa8b));

  std::vector<util::XmlAttribute> list;
  list.reserve(attrs.size());
  for (const auto& [n, v] : attrs) list.push_back({n, v});
  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, version.root, list);
  util::write_xml_end(w, version.root);
  return util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
}

}  // namespace tovanel::domain
