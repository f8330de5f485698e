#include "net/https_post.hpp"

#include <mutex>

#include <curl/curl.h>

#include "util/text.hpp"

namespace tovanel::net {
namespace {

struct HttpsPostCurlGlobal {
  HttpsPostCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void https_post_ensure_global_init() {
  static std::once_flag once;
  static std::optional<HttpsPostCurlGlobal> global;
  std::call_once(once, [] { global.emplace(); });
}

struct HttpsPostTransfer {
  std::string body;
  bool response_started = false;
};

size_t https_post_on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HttpsPostTransfer*>(user);
  transfer->body.append(data, size * count);
  return size * count;
}

size_t https_post_on_header(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpsPostTransfer*>(user)->response_started = true;
  return size * count;
}

std::string https_post_describe(CURLcode code, const char* errbuf) {
  std::string text = curl_easy_strerror(code);
  if (errbuf[0] != '\0') text += std::string(": ") + errbuf;
  return text;
}

}  // namespace

bool is_permitted_base_url(std::string_view url) {
  const std::string lower = util::ascii_lower(url);
  if (lower.rfind("https://", 0) == 0) return lower.size() > 8;
  if (lower.rfind("http://", 0) != 0) return false;
  std::string_view rest = std::string_view(lower).substr(7);
  // User information would let "localhost:80@elsewhere" pass as a loopback address.
  if (rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos) return false;
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(0, close + 1);
    rest.remove_prefix(close + 1);
  } else {
    const auto end = rest.find_first_of(":/?#");
    host = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  if (!rest.empty() && rest.front() != ':' && rest.front() != '/') return false;
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as a dotted quad.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

namespace {

// One request: a POST of `json_body`, or a GET when there is none.
PostResponse perform(const std::string& url, const std::string* json_body,
                     const PostOptions& options, const BasicAuth* auth = nullptr) {
  if (!is_permitted_base_url(url)) throw std::invalid_argument("address refused: " + url);
  https_post_ensure_global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw TransferError("cannot create the HTTP client", false);
  struct Cleanup {
    CURL* curl;
    curl_slist* headers = nullptr;
    ~Cleanup() {
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
    }
  } cleanup{curl};

  HttpsPostTransfer transfer;
  char errbuf[CURL_ERROR_SIZE] = {};
  if (json_body != nullptr)
    cleanup.headers = curl_slist_append(cleanup.headers, "Content-Type: application/json");
  cleanup.headers = curl_slist_append(cleanup.headers, "Accept: application/json");

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);
  if (json_body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json_body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, https_post_on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, https_post_on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (options.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file->c_str());
  if (auth != nullptr) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, auth->user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, auth->password.c_str());
  }

  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK)
    throw TransferError(https_post_describe(rc, errbuf), transfer.response_started);
  PostResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace

PostResponse post_json(const std::string& url, const std::string& json_body,
                       const PostOptions& options) {
  return perform(url, &json_body, options);
}

PostResponse post_json(const std::string& url, const std::string& json_body,
                       const PostOptions& options, const BasicAuth& auth) {
  return perform(url, &json_body, options, &auth);
}

PostResponse get(const std::string& url, const PostOptions& options) {
  return perform(url, nullptr, options);
}

}  // namespace tovanel::net
