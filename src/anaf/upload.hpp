#pragma once
// The e-Factura upload: sends one invoice XML and answers the upload index the authority
// assigns, or a failure classified by what it means for the invoice.
//
//   auto index = upload_invoice(anaf_base_url(test), token, company.cui, xml);
//   if (!index && index.error().kind == UploadErrorKind::Ambiguous) -> leave it QUEUED
//
// The request policy (bearer token, 401 as "ANAF_UNAUTHORIZED", 429 and 5xx waits through
// the client's clock) is the shared one of anaf/client.hpp; the upload never refreshes a
// token. Blocks its thread during the waits.

#include <string>
#include <string_view>

#include "anaf/client.hpp"

namespace tovanel::anaf {

enum class UploadErrorKind {
  NotSent,    // nothing reached the authority
  Failed,     // the authority answered with a refusal or an error status
  Ambiguous,  // the file may have reached the authority; no usable answer came back
};

struct UploadError {
  UploadErrorKind kind;
  std::string message;  // ready for the user; exactly kUnauthorized after a 401
};

// POST {base}/FCTEL/rest/upload?standard=UBL&cif={digits of cif}, one multipart part
// "file" named "factura.xml" (text/xml).
Outcome<std::string, UploadError> upload_invoice(const AnafClient& client, const std::string& token,
                                                 std::string_view cif, const std::string& xml);

// The kind of a transfer that ended without an answer: NotSent when the connection was
// never made (name, TCP, TLS handshake, a refused pin), Ambiguous otherwise (a drop after
// the request went, a time-out even while connecting).
UploadErrorKind classify_send_failure(bool never_connected);

}  // namespace tovanel::anaf
