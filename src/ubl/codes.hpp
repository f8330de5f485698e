#pragma once
// Code tables of the electronic invoice: UN/ECE Rec. 20 units, VAT exemption reasons, and
// the ISO 3166-2:RO county codes (read through the shared county table of util/counties)
// with the Bucharest sector read from free-text addresses.
// The national-rule checks use the same county and sector readers as the document writer,
// so an address the writer codes is one the checks accept.

#include <optional>
#include <string>
#include <string_view>

namespace tovanel::ubl {

// One of fifteen Rec. 20 codes for a typed unit ("buc" H87, "kg" KGM, "oră" HUR, ...);
// anything not listed, the empty text included, is H87. Not trimmed.
std::string_view map_unit_code(std::string_view unit);

// The unit a note writes for a Rec. 20 code ("H87" buc, "KGM" kg, "HUR" oră, ...); an
// unlisted code as it is.
std::string unit_text(std::string_view code);

struct VatexReason {
  std::string_view code;
  std::string_view text;
};

// The exemption reason of the categories AE, E, G, K and O (exact, case-sensitive).
std::optional<VatexReason> vatex_reason(std::string_view category);

// "RO-CJ" for Cluj (any county the address checks read, by code or name), "RO-B" for
// București or "Sector 3", a typed "RO-" code upper-cased; any other text comes back trimmed.
std::string county_iso_code(std::string_view county);

// The sector 1..6 when the first "sector" in the text (any case) is followed, past white
// space and full stops, by that digit.
std::optional<int> bucharest_sector_name(std::string_view text);

// "SECTOR3" for a Bucharest address naming its sector in the county, city or street (in
// that order); the city unchanged otherwise.
std::string ubl_city_name(std::string_view county, std::string_view city, std::string_view street,
                          std::string_view county_code);

}  // namespace tovanel::ubl
