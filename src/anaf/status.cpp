#include "anaf/status.hpp"

#include <variant>

namespace tovanel::anaf {

Outcome<StatusResponse> check_upload_status(const AnafClient& client, const std::string& token,
                                            const std::string& upload_index) {
  HttpRequest request;
  request.method = "GET";
  request.url = client.base_url + "/FCTEL/rest/stareMesaj?id_incarcare=" + url_encode(upload_index);

  CallPolicy policy;
  policy.send_failure = "Status request eșuat: {}";
  policy.rate_limit = "ANAF check_status rate-limited (429)";
  policy.server_error_log = "ANAF check_status server error";
  policy.other_error_log = "ANAF status error";

  auto answer = send_with_policy(client, request, token, policy);
  if (!answer) return Failure{answer.error().text};
  auto read = read_status_answer(answer->body);
  if (auto* response = std::get_if<StatusResponse>(&read)) return std::move(*response);
  return Failure{std::get<std::string>(std::move(read))};
}

}  // namespace tovanel::anaf
