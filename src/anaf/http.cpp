#include "anaf/http.hpp"

#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "anaf/pinning.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

void http_ensure_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// TLS 1.2 suites with ECDHE and AEAD only, the three TLS 1.3 suites, three groups.
constexpr const char* kCiphers12 =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kCiphers13 =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kGroups = "X25519:P-256:P-384";

// What one transfer collects; also the verifier's scratch for the refusal text.
struct HttpTransfer {
  const PinningVerifier* verifier = nullptr;
  std::optional<std::string> pin_refusal;
  HttpResponse response;
  bool status_seen = false;
  std::optional<std::size_t> max_body;
};

size_t http_on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  const size_t n = size * count;
  if (t->max_body && t->response.body.size() + n > *t->max_body) {
    t->response.body_over_limit = true;
    return 0;  // ends the transfer
  }
  t->response.body.append(data, n);
  return n;
}

size_t http_on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpTransfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a redirect or an interim 100): its headers replace the last.
    t->response.headers.clear();
    t->status_seen = true;
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  std::string value = util::trim_ascii(line.substr(colon + 1));
  t->response.headers.emplace_back(util::ascii_lower(util::trim_ascii(line.substr(0, colon))),
                                   std::move(value));
  return size * count;
}

std::string der_of(X509* cert) {
  unsigned char* buffer = nullptr;
  const int len = i2d_X509(cert, &buffer);
  if (len <= 0) return {};
  std::string out(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(len));
  OPENSSL_free(buffer);
  return out;
}

// The platform's chain check first, then the pins over the chain as the server sent it.
int verify_certificate(X509_STORE_CTX* store, void* arg) {
  auto* transfer = static_cast<HttpTransfer*>(arg);
  const int platform_ok = X509_verify_cert(store);
  if (platform_ok <= 0 || transfer->verifier == nullptr) return platform_ok;

  std::vector<std::string> certificates;
  if (X509* leaf = X509_STORE_CTX_get0_cert(store)) certificates.push_back(der_of(leaf));
  if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(store)) {
    // The stack as received holds the end-entity certificate first.
    for (int i = 1; i < sk_X509_num(sent); ++i)
      certificates.push_back(der_of(sk_X509_value(sent, i)));
  }
  std::string host = "<non-dns>";
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl != nullptr) {
    if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) host = name;
  }
  if (auto refusal = transfer->verifier->check(certificates, host)) {
    transfer->pin_refusal = std::move(refusal);
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  return 1;
}

CURLcode on_ssl_context(CURL*, void* ssl_ctx, void* arg) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), verify_certificate, arg);
  return CURLE_OK;
}

bool is_connect_failure(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_FAILED_INIT:
      return true;
    default:
      return false;
  }
}

std::string http_describe(CURLcode rc, const char* errbuf) {
  std::string text = curl_easy_strerror(rc);
  if (errbuf[0] != '\0') text += std::string(": ") + errbuf;
  return text;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  const std::string lower = util::ascii_lower(name);
  for (const auto& [key, value] : headers)
    if (key == lower) return value;
  return std::nullopt;
}

HttpClient::HttpClient(ClientConfig config) : config_(std::move(config)) {}

Outcome<HttpResponse, SendError> HttpClient::send(const HttpRequest& request) const {
  if (config_.refusal) return Failure{SendError{*config_.refusal, true}};
  http_ensure_global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return Failure{SendError{"cannot create the HTTP client", true}};
  struct Cleanup {
    CURL* curl;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    ~Cleanup() {
      curl_mime_free(mime);
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
    }
  } cleanup{curl};

  HttpTransfer transfer;
  transfer.verifier = config_.verifier.get();
  transfer.response.url = request.url;
  transfer.max_body = request.max_body;
  char errbuf[CURL_ERROR_SIZE] = {};

  for (const auto& [name, value] : request.headers)
    cleanup.headers = curl_slist_append(cleanup.headers, (name + ": " + value).c_str());
  // No default Accept or Expect headers of the library.
  cleanup.headers = curl_slist_append(cleanup.headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Credentials stay with the first host (the library's default, stated here).
  curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(config_.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, kCiphers12);
  curl_easy_setopt(curl, CURLOPT_TLS13_CIPHERS, kCiphers13);
  curl_easy_setopt(curl, CURLOPT_SSL_EC_CURVES, kGroups);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Each handshake runs the verifier: no TLS session is resumed across transfers.
  curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (config_.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, config_.ca_file->c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, on_ssl_context);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
  if (config_.capture_tls_info) curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, http_on_body);
  if (request.max_body)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body));
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, http_on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

  if (request.bearer_token) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
    curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, request.bearer_token->c_str());
  } else if (request.basic_auth) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.basic_auth->first.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.basic_auth->second.c_str());
  }

  if (request.method == "POST") {
    if (request.file) {
      cleanup.mime = curl_mime_init(curl);
      curl_mimepart* part = curl_mime_addpart(cleanup.mime);
      curl_mime_name(part, request.file->name.c_str());
      curl_mime_filename(part, request.file->filename.c_str());
      curl_mime_type(part, request.file->content_type.c_str());
      curl_mime_data(part, request.file->content.data(), request.file->content.size());
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, cleanup.mime);
    } else {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // A failure while the body of a final answer arrives leaves the answer with its status.
  const bool over_limit =
      transfer.status_seen && (transfer.response.body_over_limit || rc == CURLE_FILESIZE_EXCEEDED);
  const bool body_failure =
      transfer.status_seen && status >= 200 && (status < 300 || status >= 400) &&
      (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR || rc == CURLE_OPERATION_TIMEDOUT ||
       rc == CURLE_BAD_CONTENT_ENCODING || rc == CURLE_HTTP2 || rc == CURLE_HTTP2_STREAM);
  if (rc != CURLE_OK && !body_failure && !over_limit) {
    std::string text = http_describe(rc, errbuf);
    if (transfer.pin_refusal) text += ": " + *transfer.pin_refusal;
    curl_off_t connected_at = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &connected_at);
    const bool never = rc != CURLE_OPERATION_TIMEDOUT && !transfer.status_seen &&
                       connected_at == 0 && is_connect_failure(rc);
    return Failure{SendError{std::move(text), never}};
  }
  HttpResponse response = std::move(transfer.response);
  response.status = static_cast<int>(status);
  if (over_limit) {
    response.body_over_limit = true;
  } else if (rc != CURLE_OK) {
    response.body_error = http_describe(rc, errbuf);
  }
  if (config_.capture_tls_info) {
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) == CURLE_OK && info != nullptr &&
        info->num_of_certs > 0) {
      for (curl_slist* s = info->certinfo[0]; s != nullptr; s = s->next) {
        std::string_view line = s->data;
        if (line.rfind("Cert:", 0) != 0) continue;
        // The PEM text of the leaf; its base64 body is the DER.
        std::string b64;
        for (std::string_view rest = line.substr(5); !rest.empty();) {
          const auto nl = rest.find('\n');
          std::string_view l = rest.substr(0, nl);
          if (l.find("-----") == std::string_view::npos) b64 += util::trim_ascii(l);
          rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
        std::string der(b64.size(), '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                      reinterpret_cast<const unsigned char*>(b64.data()),
                                      static_cast<int>(b64.size()));
        if (n > 0) {
          std::size_t pad = 0;
          while (pad < 2 && !b64.empty() && b64[b64.size() - 1 - pad] == '=') ++pad;
          der.resize(static_cast<std::size_t>(n) - pad);
          response.leaf_certificate = std::move(der);
        }
      }
    }
  }
  return response;
}

std::string status_text(int status) {
  static const std::pair<int, const char*> kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, phrase] : kPhrases)
    if (code == status) return fmt::format("{} {}", status, phrase);
  return fmt::format("{} <unknown status code>", status);
}

std::string url_encode(std::string_view value) { return util::percent_encode(value); }

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Spaces as "+", everything but the unreserved characters and "*" escaped.
  auto encode = [](std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '.' || c == '_' || c == '*') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += fmt::format("%{:02X}", c);
      }
    }
    return out;
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += encode(name) + "=" + encode(value);
  }
  return out;
}

}  // namespace tovanel::anaf
