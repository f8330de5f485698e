#include "util/counties.hpp"

#include <array>

#include "util/text.hpp"

namespace tovanel::util {
namespace {

constexpr std::array<County, 42> kCountiesCounties = {{
    {"AB", "Alba"},          {"AR", "Arad"},      {"AG", "Argeș"},
    {"BC", "Bacău"},         {"BH", "Bihor"},     {"BN", "Bistrița-Năsăud"},
    {"BT", "Botoșani"},      {"BR", "Brăila"},    {"BV", "Brașov"},
    {"B", "București"},      {"BZ", "Buzău"},     {"CL", "Călărași"},
    {"CS", "Caraș-Severin"}, {"CJ", "Cluj"},      {"CT", "Constanța"},
    {"CV", "Covasna"},       {"DB", "Dâmbovița"}, {"DJ", "Dolj"},
    {"GL", "Galați"},        {"GR", "Giurgiu"},   {"GJ", "Gorj"},
    {"HR", "Harghita"},      {"HD", "Hunedoara"}, {"IL", "Ialomița"},
    {"IS", "Iași"},          {"IF", "Ilfov"},     {"MM", "Maramureș"},
    {"MH", "Mehedinți"},     {"MS", "Mureș"},     {"NT", "Neamț"},
    {"OT", "Olt"},           {"PH", "Prahova"},   {"SJ", "Sălaj"},
    {"SM", "Satu Mare"},     {"SB", "Sibiu"},     {"SV", "Suceava"},
    {"TR", "Teleorman"},     {"TM", "Timiș"},     {"TL", "Tulcea"},
    {"VL", "Vâlcea"},        {"VS", "Vaslui"},    {"VN", "Vrancea"},
}};

// Letters and digits of the folded text only: "Bistrița - Năsăud" and "bistrita nasaud"
// meet.
std::string compact_key(std::string_view text) {
  std::string key;
  for (char c : fold_for_search(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

bool counties_starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::span<const County> romanian_counties() { return kCountiesCounties; }

std::optional<std::string> county_code_of(std::string_view text) {
  const std::string trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  const std::string upper = ascii_upper(trimmed);
  for (const auto& county : kCountiesCounties) {
    if (upper == county.code) return std::string(county.code);
  }
  std::string key = compact_key(trimmed);
  for (std::string_view prefix : {"judetul", "judet", "jud", "municipiul", "mun"}) {
    if (counties_starts_with(key, prefix) && key.size() > prefix.size()) {
      key.erase(0, prefix.size());
      break;
    }
  }
  for (const auto& county : kCountiesCounties) {
    if (key == compact_key(county.name)) return std::string(county.code);
  }
  return std::nullopt;
}

bool is_romania(std::optional<std::string_view> country) {
  if (!country) return true;
  const std::string code = ascii_upper(trim(*country));
  return code.empty() || code == "RO";
}

std::optional<int> bucharest_sector(std::string_view city) {
  const std::string folded = fold_for_search(city);
  const auto at = folded.find("sector");
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(folded).substr(at + 6);
  if (counties_starts_with(rest, "ul")) rest.remove_prefix(2);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '.')) rest.remove_prefix(1);
  if (rest.empty() || rest.front() < '1' || rest.front() > '6') return std::nullopt;
  if (rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9') return std::nullopt;
  return rest.front() - '0';
}

std::string ubl_country_subentity(std::string_view county_code) {
  return "RO-" + std::string(county_code);
}

std::string ubl_city_name(std::string_view county_code, std::string_view city) {
  if (county_code == "B") {
    if (const auto sector = bucharest_sector(city)) return "SECTOR" + std::to_string(*sector);
  }
  return std::string(city);
}

}  // namespace tovanel::util
