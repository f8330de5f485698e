#pragma once
// A one-shot JSON POST or GET over libcurl, for the public look-up services. Each call makes its
// own client; nothing is kept between calls.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovanel::net {

struct PostOptions {
  // Whole request: connection, sending and the complete response.
  std::chrono::milliseconds timeout{15'000};
  // When set, the only trust anchors for the server's certificate (a PEM file).
  std::optional<std::string> ca_file;
};

struct PostResponse {
  long status = 0;
  std::string body;
};

// Why a request failed. `response_started` tells a failure while reading the answer
// (the headers had arrived) from one before it.
class TransferError : public std::runtime_error {
 public:
  TransferError(std::string description, bool response_started)
      : std::runtime_error(std::move(description)), response_started_(response_started) {}
  bool response_started() const { return response_started_; }

 private:
  bool response_started_;
};

// True for https addresses, and for plain http only to a loopback host (127.x.x.x,
// localhost, [::1]).
bool is_permitted_base_url(std::string_view url);

// POSTs `json_body` with Content-Type and Accept application/json. Redirects are not
// followed and only http/https are spoken. The HTTP status is returned whatever it is.
// Throws TransferError, or std::invalid_argument for an address is_permitted_base_url
// refuses.
PostResponse post_json(const std::string& url, const std::string& json_body,
                       const PostOptions& options);

// HTTP Basic authentication; the password goes only into the request's own header.
struct BasicAuth {
  std::string user;
  std::string password;
};

// post_json with HTTP Basic authentication.
PostResponse post_json(const std::string& url, const std::string& json_body,
                       const PostOptions& options, const BasicAuth& auth);

// GETs `url` with Accept application/json, under the same rules as post_json.
PostResponse get(const std::string& url, const PostOptions& options);

}  // namespace tovanel::net
