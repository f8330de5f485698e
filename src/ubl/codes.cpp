#include "ubl/codes.hpp"

#include <array>
#include <utility>

#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

struct UnitRow {
  std::string_view code;
  std::initializer_list<std::string_view> texts;
};

const std::array<UnitRow, 15>& unit_rows() {
  static const std::array<UnitRow, 15> rows = {{
      {"H87",
       {"buc", "buc.", "bucata", "bucată", "pcs", "pcs.", "pce", "pc", "piece", "pack", "pach",
        "pachet", "box", "bx", "cutie", "serv", "serviciu"}},
      {"KGM", {"kg", "kilogram", "kilograme"}},
      {"GRM", {"g", "gram", "grame"}},
      {"TNE", {"t", "ton", "tona", "tonă", "tonne"}},
      {"LTR", {"l", "lt", "ltr", "litru", "litri", "litre", "liter"}},
      {"MLT", {"ml", "mililitru", "millilitre"}},
      {"MTR", {"m", "metru", "metri", "metre", "meter"}},
      {"MTK", {"m2", "mp", "sqm", "metru patrat", "metru pătrat"}},
      {"MTQ", {"m3", "mc", "cbm", "metru cub"}},
      {"KMT", {"km", "kilometru", "kilometre"}},
      {"HUR", {"h", "hr", "ora", "oră", "ore", "hour"}},
      {"DAY", {"zi", "zile", "day", "days"}},
      {"MON", {"luna", "lună", "luni", "month"}},
      {"SET", {"set"}},
      {"PR", {"pr", "pair", "pereche"}},
  }};
  return rows;
}

struct CountyRow {
  std::string_view code;
  std::initializer_list<std::string_view> names;
};

const std::array<CountyRow, 42>& county_rows() {
  static const std::array<CountyRow, 42> rows = {{
      {"RO-AB", {"ab", "alba"}},
      {"RO-AG", {"ag", "arges"}},
      {"RO-AR", {"ar", "arad"}},
      {"RO-B",
       {"b", "bucuresti", "municipiul bucuresti", "ilfov-bucuresti", "sector 1", "sector 2",
        "sector 3", "sector 4", "sector 5", "sector 6"}},
      {"RO-BC", {"bc", "bacau"}},
      {"RO-BH", {"bh", "bihor"}},
      {"RO-BN", {"bn", "bistrita", "bistrita-nasaud", "bistrita nasaud"}},
      {"RO-BR", {"br", "braila"}},
      {"RO-BT", {"bt", "botosani"}},
      {"RO-BV", {"bv", "brasov"}},
      {"RO-BZ", {"bz", "buzau"}},
      {"RO-CJ", {"cj", "cluj"}},
      {"RO-CL", {"cl", "calarasi"}},
      {"RO-CS", {"cs", "caras-severin", "caras severin"}},
      {"RO-CT", {"ct", "constanta"}},
      {"RO-CV", {"cv", "covasna"}},
      {"RO-DB", {"db", "dambovita", "dimbovita"}},
      {"RO-DJ", {"dj", "dolj"}},
      {"RO-GJ", {"gj", "gorj"}},
      {"RO-GL", {"gl", "galati"}},
      {"RO-GR", {"gr", "giurgiu"}},
      {"RO-HD", {"hd", "hunedoara"}},
      {"RO-HR", {"hr", "harghita"}},
      {"RO-IF", {"if", "ilfov"}},
      {"RO-IL", {"il", "ialomita"}},
      {"RO-IS", {"is", "iasi"}},
      {"RO-MH", {"mh", "mehedinti"}},
      {"RO-MM", {"mm", "maramures"}},
      {"RO-MS", {"ms", "mures"}},
      {"RO-NT", {"nt", "neamt"}},
      {"RO-OT", {"ot", "olt"}},
      {"RO-PH", {"ph", "prahova"}},
      {"RO-SB", {"sb", "sibiu"}},
      {"RO-SJ", {"sj", "salaj"}},
      {"RO-SM", {"sm", "satu mare", "satu-mare"}},
      {"RO-SV", {"sv", "suceava"}},
      {"RO-TL", {"tl", "tulcea"}},
      {"RO-TM", {"tm", "timis"}},
      {"RO-TR", {"tr", "teleorman"}},
      {"RO-VL", {"vl", "valcea", "vilcea"}},
      {"RO-VN", {"vn", "vrancea"}},
      {"RO-VS", {"vs", "vaslui"}},
  }};
  return rows;
}

// Lower case with the Romanian letters reduced to plain ones (both ș forms, both ț forms).
std::string fold_county(std::string_view text) {
  const std::string lower = util::to_lower(text);
  std::string out;
  out.reserve(lower.size());
  std::string_view rest = lower;
  while (!rest.empty()) {
    const auto cp = util::decode_code_point(rest);
    if (!cp) {
      out += rest.front();
      rest.remove_prefix(1);
      continue;
    }
    switch (cp->value) {
      case U'ș':
      case U'ş':
        out += 's';
        break;
      case U'ț':
      case U'ţ':
        out += 't';
        break;
      case U'ă':
        out += 'a';
        break;
      case U'â':
      case U'î':
        out += 'i';
        break;
      default:
        out.append(rest.substr(0, cp->size));
    }
    rest.remove_prefix(cp->size);
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string_view map_unit_code(std::string_view unit) {
  const std::string lower = util::to_lower(unit);
  for (const UnitRow& row : unit_rows()) {
    for (std::string_view text : row.texts) {
      if (text == lower) return row.code;
    }
  }
  return "H87";
}

std::optional<VatexReason> vatex_reason(std::string_view category) {
  if (category == "AE") return VatexReason{"VATEX-EU-AE", "Taxare inversă"};
  if (category == "E") return VatexReason{"VATEX-EU-132", "Scutire fără drept de deducere"};
  if (category == "G") return VatexReason{"VATEX-EU-G", "Export în afara UE"};
  if (category == "K") return VatexReason{"VATEX-EU-IC", "Livrare intracomunitară"};
  if (category == "O") return VatexReason{"VATEX-EU-O", "În afara sferei TVA"};
  return std::nullopt;
}

std::string county_iso_code(std::string_view county) {
  const std::string trimmed = util::trim(county);
  const std::string upper = util::ascii_upper(trimmed);
  if ((upper.size() == 4 || upper.size() == 5) && upper.starts_with("RO-")) {
    bool letters = true;
    for (std::size_t i = 3; i < upper.size(); ++i) letters = letters && is_ascii_letter(upper[i]);
    if (letters) return upper;
  }
  const std::string folded = fold_county(trimmed);
  for (const CountyRow& row : county_rows()) {
    for (std::string_view name : row.names) {
      if (name == folded) return std::string(row.code);
    }
  }
  return trimmed;
}

std::optional<int> bucharest_sector_name(std::string_view text) {
  const std::string lower = util::to_lower(text);
  const std::size_t at = lower.find("sector");
  if (at == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(lower).substr(at + 6);
  while (!rest.empty()) {
    const auto cp = util::decode_code_point(rest);
    if (!cp) return std::nullopt;
    if (cp->value == U'.' || util::is_white_space(cp->value)) {
      rest.remove_prefix(cp->size);
      continue;
    }
    if (cp->value >= U'1' && cp->value <= U'6') return static_cast<int>(cp->value - U'0');
    return std::nullopt;
  }
  return std::nullopt;
}

std::string ubl_city_name(std::string_view county, std::string_view city, std::string_view street,
                          std::string_view county_code) {
  if (county_code == "RO-B") {
    for (std::string_view text : {county, city, street}) {
      if (const auto sector = bucharest_sector_name(text)) {
        return "SECTOR" + std::to_string(*sector);
      }
    }
  }
  return std::string(city);
}

}  // namespace tovanel::ubl
