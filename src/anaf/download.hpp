#pragma once
// The file attached to one message of the authority's e-Factura list: the ZIP archive with
// the invoice XML and its signature, as bytes.
//
//   auto zip = download_message(anaf_base_url(test), token, message.id);
//   if (!zip) -> zip.error() ("ANAF_UNAUTHORIZED" after a 401: refresh, download again)
//
// Answers above kMaxDownloadBytes are refused; one that announces a larger size is refused
// before its body is read. Never refreshes a token; waits go through the client's clock.

#include <cstddef>
#include <string>

#include "anaf/client.hpp"

namespace tovanel::anaf {

inline constexpr std::size_t kMaxDownloadBytes = 26'214'400;  // 25 MiB, accepted exactly

// GET {base}/FCTEL/rest/descarcare?id={id percent-encoded}. The body as it came, or a failure
// text (also for a 200 whose body is the authority's JSON refusal).
Outcome<std::string> download_message(const AnafClient& client, const std::string& token,
                                      const std::string& id);

}  // namespace tovanel::anaf
