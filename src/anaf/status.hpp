#pragma once
// The processing state of an uploaded invoice at e-Factura.
//
//   auto state = check_upload_status(anaf_base_url(test), token, invoice.anaf_upload_id);
//   if (state && state->stare == "ok") -> accepted, state->index_incarcare to download
//
// Shared request policy of anaf/client.hpp with retries, no log line while waiting; 401
// fails with kUnauthorized and the caller refreshes once. Blocks its thread during waits.

#include <string>

#include "anaf/answers.hpp"
#include "anaf/client.hpp"

namespace tovanel::anaf {

// GET {base}/FCTEL/rest/stareMesaj?id_incarcare={index}.
Outcome<StatusResponse> check_upload_status(const AnafClient& client, const std::string& token,
                                            const std::string& upload_index);

}  // namespace tovanel::anaf
