#pragma once
// The national bank's exchange-rate files: reading a rate out of one, and downloading one
// over HTTPS. Nothing is kept between calls.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error/app_error.hpp"
#include "util/decimal.hpp"

namespace tovanel::net {

// The rate of one unit of `currency` (ASCII case ignored) in the latest day dated on or
// before `date` and not before `not_before` (dates compared as text), the Rate value divided
// by its multiplier and rounded to 4 decimals. A malformed document yields what was found
// before the fault.
std::optional<util::Decimal> parse_bnr_rates_xml(std::string_view xml, std::string_view currency,
                                                 std::string_view date,
                                                 std::string_view not_before = {});

// The greatest publication date (Cube date) the document holds, read as parse_bnr_rates_xml
// reads it; nothing for a document without one.
std::optional<std::string> latest_bnr_publication_date(std::string_view xml);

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
// The settings in force; TOVANEL_BNR_URL (the base) and TOVANEL_BNR_CA_FILE (PEM trust
// anchors instead of the system's), when set, take the place of theirs.
BnrSettings bnr_settings();
void set_bnr_settings(BnrSettings settings);

// 25 MiB; a body of exactly this size is accepted.
inline constexpr std::size_t kBnrMaxBodyBytes = 26'214'400;

// GETs one file and returns its text. Redirects are followed only to https on the same
// host. Throws AppError (Other) with the user's final message.
std::string fetch_bnr_xml(const std::string& url, const BnrSettings& settings);

// Refusal of a rate for a day the bank has published nothing for yet (Validation).
class BnrNotPublished : public AppError {
 public:
  explicit BnrNotPublished(std::string text) : AppError(ErrorKind::Validation, std::move(text)) {}
};

// Lei for one unit of `currency` on `date`: the latest publication on or before it, from
// the daily file, else the date's yearly archive; 1 for RON without a request. Validation
// when neither has it; the archive's download failure (Other) as it is.
util::Decimal fetch_bnr_rate_for_date(std::string_view currency, std::string_view date);

// The same for a month's last bank day, from the latest publication within that month (a
// holiday falls back to the month's previous bank day). Refused with BnrNotPublished while
// the files hold no publication of that day or later, or none at all in the month;
// Validation naming the currency and the month when the month's publications lack it.
util::Decimal fetch_month_end_rate(std::string_view currency, std::string_view date);

}  // namespace tovanel::net
