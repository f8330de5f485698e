#include "ubl/codes.hpp"

#include <array>
#include <utility>

#include "util/counties.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

// The first text of a row is the one documents write for its code.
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
      {"HUR", {"oră", "h", "hr", "ora", "ore", "hour"}},
      {"DAY", {"zi", "zile", "day", "days"}},
      {"MON", {"lună", "luna", "luni", "month"}},
      {"SET", {"set"}},
      {"PR", {"pereche", "pr", "pair"}},
  }};
  return rows;
}

// Spellings older records carry that the address checks do not take: the pre-1993
// "î" spellings, Bistrița without Năsăud, and Bucharest by one of its sectors.
constexpr std::pair<std::string_view, std::string_view> kCountyAliases[] = {
    {"dimbovita", "DB"}, {"vilcea", "VL"}, {"bistrita", "BN"}, {"ilfovbucuresti", "B"},
    {"sector1", "B"},    {"sector2", "B"}, {"sector3", "B"},   {"sector4", "B"},
    {"sector5", "B"},    {"sector6", "B"},
};

std::string alias_key(std::string_view text) {
  std::string key;
  for (char c : util::fold_for_search(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

bool codes_is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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

std::string unit_text(std::string_view code) {
  // Other codes invoices use for a piece.
  if (code == "C62" || code == "EA" || code == "XPP") return "buc";
  for (const UnitRow& row : unit_rows()) {
    if (row.code == code) return std::string(*row.texts.begin());
  }
  return std::string(code);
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
    for (std::size_t i = 3; i < upper.size(); ++i)
      letters = letters && codes_is_ascii_letter(upper[i]);
    if (letters) return upper;
  }
  if (const auto code = util::county_code_of(trimmed)) return util::ubl_country_subentity(*code);
  const std::string key = alias_key(trimmed);
  for (const auto& [alias, code] : kCountyAliases) {
    if (key == alias) return util::ubl_country_subentity(code);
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
