#include "domain/declarations/d390.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/declarations/d394_data.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

std::string or_default(const std::string& typed, std::string fallback) {
  return util::trim(typed).empty() ? std::move(fallback) : typed;
}

constexpr std::string_view kCallOffTip =
    "Stoc la dispoziția clientului, rândul {}: tipul trebuie să fie A (transfer) sau B "
    "(înlocuirea clientului).";
constexpr std::string_view kCallOffCountry =
    "Stoc la dispoziția clientului, rândul {}: „{}” nu este un cod de țară UE al formularului.";
constexpr std::string_view kCallOffCode =
    "Stoc la dispoziția clientului, rândul {}: codul de TVA al clientului lipsește sau are peste "
    "12 caractere (fără prefixul țării, doar litere și cifre).";
constexpr std::string_view kCallOffReason =
    "Stoc la dispoziția clientului, rândul {}: motivul înlocuirii trebuie să fie 1, 2 sau 3.";
constexpr std::string_view kCallOffReplacement =
    "Stoc la dispoziția clientului, rândul {}: înlocuirea clientului (tip B) cere motivul, "
    "țara și codul noului client.";

// The countries the form's list accepts for call-off stock (Northern Ireland as XI).
constexpr std::array<std::string_view, 27> kCallOffCountries = {
    "AT", "BE", "BG", "CZ", "CY", "DK", "EE", "DE", "EL", "FI", "FR", "IE", "IT", "LV",
    "LU", "LT", "MT", "XI", "NL", "PL", "PT", "SI", "SK", "ES", "SE", "HU", "HR"};

bool call_off_code(std::string_view code) {
  if (code.empty() || code.size() > 12) return false;
  for (const char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool call_off_country(std::string_view c) {
  return std::find(kCallOffCountries.begin(), kCallOffCountries.end(), c) !=
         kCallOffCountries.end();
}

}  // namespace

void check_d390_call_off(const std::vector<D390CallOff>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const D390CallOff& l = lines[i];
    const std::size_t n = i + 1;
    if (l.tip != "A" && l.tip != "B") throw AppError::validation(fmt::format(kCallOffTip, n));
    if (!call_off_country(l.tara_m1))
      throw AppError::validation(fmt::format(kCallOffCountry, n, l.tara_m1));
    if (!call_off_code(l.cod_m1)) throw AppError::validation(fmt::format(kCallOffCode, n));
    if (l.motiv && (*l.motiv < 1 || *l.motiv > 3))
      throw AppError::validation(fmt::format(kCallOffReason, n));
    if (l.tip == "B" && (!l.motiv || !l.tara_m2 || !l.cod_m2))
      throw AppError::validation(fmt::format(kCallOffReplacement, n));
    if (l.tara_m2 && !call_off_country(*l.tara_m2))
      throw AppError::validation(fmt::format(kCallOffCountry, n, *l.tara_m2));
    if (l.cod_m2 && !call_off_code(*l.cod_m2))
      throw AppError::validation(fmt::format(kCallOffCode, n));
  }
}

std::string write_d390_xml(const db::D390Data& data, const D390Submission& submission,
                           const D390Company& company, const FormVersion& version) {
  // The six type sums, in the order of the summary's attributes.
  constexpr std::array<char, 6> kTypes = {'L', 'T', 'A', 'P', 'S', 'R'};
  std::array<std::int64_t, 6> sums{};
  std::int64_t total = 0;
  for (const auto& op : data.operations) {
    total += op.baza;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
      if (op.tip.size() == 1 && op.tip[0] == kTypes[i]) sums[i] += op.baza;
  }
  const auto count = static_cast<std::int64_t>(data.operations.size());
  std::int64_t control = count;
  for (const auto s : sums) control += s;

  std::string adresa;
  for (const std::string* part : {&company.address, &company.city, &company.county}) {
    if (part->empty()) continue;
    if (!adresa.empty()) adresa += ", ";
    adresa += *part;
  }
  std::vector<std::pair<std::string, std::string>> root = {
      {"xmlns", version.namespace_uri},
      {"luna", std::to_string(data.luna)},
      {"an", std::to_string(data.an)},
      {"d_rec", submission.d_rec ? "1" : "0"},
      {"nume_declar",
       util::sanitize_xml_text(or_default(submission.nume_declar, company.legal_name), 75)},
      {"prenume_declar", util::sanitize_xml_text(or_default(submission.prenume_declar, "-"), 75)},
      {"functie_declar",
       util::sanitize_xml_text(or_default(submission.functie_declar, "Administrator"), 50)},
      {"cui", db::normalize_partner_cui(company.cui)},
      {"den", util::sanitize_xml_text(company.legal_name, 200)},
      {"adresa", util::sanitize_xml_text(adresa, 1000)},
  };
  if (company.phone) root.emplace_back("telefon", util::sanitize_xml_text(*company.phone, 15));
  if (company.email) root.emplace_back("mail", util::sanitize_xml_text(*company.email, 200));
  root.emplace_back("totalPlata_A", std::to_string(control));

  const auto attributes = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<util::XmlAttribute> out;
    out.reserve(list.size());
    for (const auto& [n, v] : list) out.push_back({n, v});
    return out;
  };
  util::XmlWriter w = util::new_xml_writer();
  util::write_xml_start(w, version.root, attributes(root));
  std::vector<std::pair<std::string, std::string>> summary = {{"nr_pag", "1"},
                                                              {"nrOPI", std::to_string(count)}};
  for (std::size_t i = 0; i < kTypes.size(); ++i)
    summary.emplace_back(std::string("baza") + kTypes[i], std::to_string(sums[i]));
  summary.emplace_back("total_baza", std::to_string(total));
  util::write_xml_empty(w, "rezumat", attributes(summary));
  for (const auto& c : submission.cos) {
    std::vector<std::pair<std::string, std::string>> line = {
        {"tip", c.tip}, {"tara_m1", c.tara_m1}, {"cod_m1", c.cod_m1}};
    if (c.motiv) line.emplace_back("motiv", std::to_string(*c.motiv));
    if (c.tara_m2) line.emplace_back("tara_m2", *c.tara_m2);
    if (c.cod_m2) line.emplace_back("cod_m2", *c.cod_m2);
    util::write_xml_empty(w, "cos", attributes(line));
  }
  for (const auto& op : data.operations)
    util::write_xml_empty(w, "operatie",
                          attributes({{"tip", op.tip},
                                      {"tara", op.tara},
                                      {"codO", op.cod_o},
                                      {"denO", util::sanitize_xml_text(op.den_o, 200)},
                                      {"baza", std::to_string(op.baza)}}));
  util::write_xml_end(w, version.root);
  std::string text = util::xml_pretty_print(util::finish_xml_writer(std::move(w)));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace tovanel::domain
