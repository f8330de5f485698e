#pragma once
// The national bank's exchange-rate files: reading a rate out of one, and downloading one
// over HTTPS. Nothing is kept between calls.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::net {

// The rate of one unit of `currency` (ASCII case ignored) in the latest day dated on or
// before `date` (dates compared as text), the Rate value divided by its multiplier and
// rounded to 4 decimals. A malformed document yields what was found before the fault.
std::optional<util::Decimal> parse_bnr_rates_xml(std::string_view xml, std::string_view currency,
                                                 std::string_view date);

// Where the files are fetched from. Tests point the base at a loopback server and name its
// certificate as the trust anchor; plain http is accepted only for loopback addresses.
struct BnrSettings {
  std::string base_url = "https://www.bnr.ro";
  std::string daily_path = "/nbrfxrates.xml";
  // Followed by the four-digit year and ".xml".
  std::string archive_path_prefix = "/files/xml/years/nbrfx";
  std::optional<std::string> ca_file;
  std::chrono::milliseconds timeout{15'000};
};
BnrSettings bnr_settings();
void set_bnr_settings(BnrSettings settings);

// 25 MiB; a body of exactly this size is accepted.
inline constexpr std::size_t kBnrMaxBodyBytes = 26'214'400;

// GETs one file and returns its text. Redirects are followed only to https on the same
// host. Throws AppError (Other) with the user's final message.
std::string fetch_bnr_xml(const std::string& url, const BnrSettings& settings);

}  // namespace tovanel::net
