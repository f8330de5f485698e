#pragma once
// The file the authority keeps under a download id (for a validated invoice, its signed
// archive), whole in memory and at most 25 MiB.
//
//   auto bytes = download_message(anaf_base_url(test), token, status->index_incarcare);
//   if (!bytes) log(bytes.error());   // "ANAF_UNAUTHORIZED" on 401: refresh once, repeat
//
// Shared request policy of anaf/client.hpp with retries. Blocks its thread during waits.

#include <cstddef>
#include <string>

#include "anaf/client.hpp"

namespace tovanel::anaf {

inline constexpr std::size_t kMaxDownloadBytes = 26'214'400;

// GET {base}/FCTEL/rest/descarcare?id={id}. The body as it came, or a failure text.
Outcome<std::string> download_message(const AnafClient& client, const std::string& token,
                                      const std::string& id);

}  // namespace tovanel::anaf
