#pragma once
// The pre-filled VAT return (e-TVA) of one fiscal code and month: the authority's raw
// answer body, which the caller opens as a ZIP of JSON files. The call only transports:
// one GET, no retry, nothing written or logged.
//
//   auto zip = fetch_etva_info(anaf_base_url(test), token, company.cui, 2025, 3);
//   if (!zip && zip.error() == kUnauthorized) -> refresh once, ask once more

#include <cstdint>
#include <string>
#include <string_view>

#include "anaf/client.hpp"

namespace tovanel::anaf {

// GET {base}/decont/ws/v1/info?cui=..&an=..&luna=.. (the fiscal code without "RO"; the
// month as given, unchecked). Any 2xx answer is its body, bytes unchanged.
Outcome<std::string> fetch_etva_info(const AnafClient& client, const std::string& token,
                                     std::string_view cui, std::int32_t year, std::uint32_t month);

}  // namespace tovanel::anaf
