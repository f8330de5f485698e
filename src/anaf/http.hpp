#pragma once
// The HTTPS client of the tax-authority calls (libcurl over OpenSSL). A client is built
// per operation (anaf/pinning.hpp: build_anaf_http_client) and may send several requests
// one after another; it is not shared between operations.
//
//   HttpClient http = build_anaf_http_client(30);
//   auto sent = http.send({.method = "GET", .url = url, .bearer_token = token});
//   if (!sent) { sent.error().text; sent.error().never_connected; }
//   else       { sent->status; sent->body; sent->header("retry-after"); }
//
// Only https is spoken. Redirects are followed (at most 10) to https addresses only; the
// Authorization header (bearer or Basic) is sent to the first host alone. Every request
// has one total time limit: connecting, sending and reading the whole answer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anaf/outcome.hpp"

namespace tovanel::anaf {

class PinningVerifier;

// One file part of a multipart/form-data body.
struct FilePart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;             // complete, query values already percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;              // POST body as is (with a Content-Type header of the caller)
  std::optional<FilePart> file;  // instead of `body`: a multipart body with this one part
  std::optional<std::string> bearer_token;                        // Authorization: Bearer
  std::optional<std::pair<std::string, std::string>> basic_auth;  // user, password
  // Largest body read: a larger announced length ends the transfer before the body, a
  // longer body ends it after that many bytes; the answer then has body_over_limit.
  std::optional<std::size_t> max_body;
};

struct HttpResponse {
  int status = 0;
  // Headers of the final answer, names in lower case, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set when the status arrived but reading the body failed: the client's text.
  std::optional<std::string> body_error;
  // The body was longer than the request's max_body and was not read (or only in part).
  bool body_over_limit = false;
  std::string url;  // the request's URL
  // The server's leaf certificate (DER), only for clients that capture TLS information.
  std::optional<std::string> leaf_certificate;

  // The first header of that name (any case), or none.
  std::optional<std::string> header(std::string_view name) const;
};

// No answer arrived. `never_connected` is true when the connection itself could not be
// made (name resolution, TCP connect, TLS handshake including a refused pin, or a client
// that refuses to send): nothing reached the server. A time-out counts as connected,
// since it may run out after the request went.
struct SendError {
  std::string text;
  bool never_connected = false;
};

struct ClientConfig {
  std::chrono::milliseconds timeout{30'000};
  // The pin check run after the platform's chain validation; none: the platform's alone.
  std::shared_ptr<const PinningVerifier> verifier;
  // Trust anchors (a PEM file) used instead of the system's.
  std::optional<std::string> ca_file;
  // When set, every send fails at once with this text (never_connected): a client whose
  // configuration is unsafe refuses to talk instead of talking without its checks.
  std::optional<std::string> refusal;
  // Keep the server's leaf certificate in each response.
  bool capture_tls_info = false;
};

class HttpClient {
 public:
  explicit HttpClient(ClientConfig config);
  Outcome<HttpResponse, SendError> send(const HttpRequest& request) const;
  const ClientConfig& config() const { return config_; }

 private:
  ClientConfig config_;
};

// "503 Service Unavailable"; a code without a standard phrase: "599 <unknown status code>".
std::string status_text(int status);

// Percent-encoding of a query or path value (every byte but A-Z a-z 0-9 - . _ ~).
std::string url_encode(std::string_view value);

// application/x-www-form-urlencoded serialisation of the fields in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace tovanel::anaf
