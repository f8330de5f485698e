#include "anaf/download.hpp"

#include "util/json.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kDownloadTooLarge =
    "Răspuns SPV prea mare (peste 25 MiB) — descărcare respinsă.";

// A 200 whose body is the authority's JSON refusal ({"eroare": ..., "titlu": ...}) instead
// of the file: its text, so the refusal is never stored as an archive.
std::optional<std::string> refusal_in(const std::string& body) {
  if (body.empty() || body.front() != '{') return std::nullopt;
  try {
    const util::Json json = util::parse_json(body);
    if (json.is_object() && json.contains("eroare") && json["eroare"].is_string())
      return json["eroare"].get<std::string>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

Outcome<std::string> download_message(const AnafClient& client, const std::string& token,
                                      const std::string& id) {
  HttpRequest request;
  request.method = "GET";
  request.url = client.base_url + "/FCTEL/rest/descarcare?id=" + url_encode(id);
  request.max_body = kMaxDownloadBytes;
  CallPolicy policy;
  policy.send_failure = "Download request eșuat: {}";
  policy.rate_limit = "ANAF download rate-limited (429)";
  policy.server_error_log = "ANAF download server error";
  policy.other_error_log = "ANAF download error";
  auto answer = send_with_policy(client, request, token, policy);
  if (!answer) return Failure{answer.error().text};
  if (answer->body_over_limit || answer->body.size() > kMaxDownloadBytes)
    return Failure{std::string(kDownloadTooLarge)};
  if (auto refusal = refusal_in(answer->body)) return Failure{"ANAF: " + *refusal};
  return std::move(answer->body);
}

}  // namespace tovanel::anaf
