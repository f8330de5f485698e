#include "anaf/download.hpp"

namespace tovanel::anaf {
namespace {

constexpr const char* kTooLarge = "Răspuns SPV prea mare (peste 25 MiB) — descărcare respinsă.";

}  // namespace

Outcome<std::string> download_message(const AnafClient& client, const std::string& token,
                                      const std::string& id) {
  HttpRequest request;
  request.url = client.base_url + "/FCTEL/rest/descarca/" + url_encode(id);
  request.max_body = kMaxDownloadBytes;
  CallPolicy policy;
  policy.send_failure = "Download request eșuat: {}";
  policy.rate_limit = "ANAF download rate-limited (429)";
  policy.server_error_log = "ANAF download server error";
  policy.other_error_log = "ANAF download error";
  auto answer = send_with_policy(client, request, token, policy);
  if (!answer) return Failure{answer.error().text};
  if (answer->body_over_limit || answer->body.size() > kMaxDownloadBytes)
    return Failure{std::string(kTooLarge)};
  return std::move(answer->body);
}

}  // namespace tovanel::anaf
