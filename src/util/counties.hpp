#pragma once
// Romania's counties by their official two-letter codes (the vehicle-registration codes,
// which are also the ISO 3166-2:RO subdivisions): the one list that the address checks,
// the screens and the invoice XML share. Bucharest is "B"; its six sectors are written in
// the address's city ("Sector 1" .. "Sector 6").

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovanel::util {

struct County {
  std::string_view code;  // "AB" .. "VS", "B"
  std::string_view name;  // "Alba", "Brașov", "București"
};

// The 42 entries (41 counties and Bucharest) in alphabetical order of the name.
std::span<const County> romanian_counties();

// The code of a county written as its code in any letter case ("bv") or as its name with
// or without diacritics ("Brasov", "Municipiul București"), surrounding blanks ignored;
// nullopt for anything else.
std::optional<std::string> county_code_of(std::string_view text);

// True for a country text that means Romania: absent, blank, or "RO" in any letter case.
bool is_romania(std::optional<std::string_view> country);

// The Bucharest sector named by a city text: "Sector 3", "SECTOR3", "sectorul 3",
// "București, Sector 3" give 3; nullopt when no sector 1-6 is named.
std::optional<int> bucharest_sector(std::string_view city);

// The country subentity of an e-invoice address: "RO-" followed by the code ("RO-BV").
std::string ubl_country_subentity(std::string_view county_code);

// The city name of an e-invoice address: "SECTOR1" .. "SECTOR6" for Bucharest when the
// city names its sector, otherwise the city as given.
std::string ubl_city_name(std::string_view county_code, std::string_view city);

}  // namespace tovanel::util
