#pragma once
// The e-Transport upload: one declaration XML sent once to the authority, its JSON answer
// read into the upload index and the UIT code, or a ready failure text.
//
//   auto sent = upload_etransport(anaf_base_url(test), token, company.cui, xml);
//   if (!sent && sent.error() == kUnauthorized) -> refresh once, send once more
//
// Unlike the e-Factura calls there is no retry of its own for 429 or 5xx; the call
// neither refreshes a token nor writes anything.

#include <optional>
#include <string>
#include <string_view>

#include "anaf/client.hpp"

namespace tovanel::anaf {

struct EtransportUploadResult {
  std::string index_incarcare;     // never empty
  std::optional<std::string> uit;  // present whenever the answer's UIT was a string
};

// A fiscal code trimmed, stripped of one leading "RO" or "ro" (exactly those two
// spellings), and trimmed again.
std::string strip_ro_prefix(std::string_view code);

// POST {base}/ETRANSPORT/ws/v1/upload/ETRANSP/{cui without RO}/2, application/xml.
Outcome<EtransportUploadResult> upload_etransport(const AnafClient& client,
                                                  const std::string& token, std::string_view cui,
                                                  const std::string& xml);

// The answer body of a 2xx upload, read as the authority writes it (refusals first, then
// the index and the UIT). Exposed for the tests of its many shapes.
Outcome<EtransportUploadResult> read_etransport_answer(std::string_view body);

}  // namespace tovanel::anaf
