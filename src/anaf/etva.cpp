#include "anaf/etva.hpp"

#include "anaf/etransport.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kAnafEtvaSendFailed = "Cerere e-TVA decont eșuată: {}";
constexpr std::string_view kAnafEtvaCommunication =
    "Eroare comunicare ANAF e-TVA ({}). Verificați perioada/permisiunile.";

}  // namespace

Outcome<std::string> fetch_etva_info(const AnafClient& client, const std::string& token,
                                     std::string_view cui, std::int32_t year, std::uint32_t month) {
  HttpRequest request;
  request.method = "GET";
  request.url = client.base_url + "/decont/ws/v1/info?" +
                form_encode({{"cui", strip_ro_prefix(cui)},
                             {"an", std::to_string(year)},
                             {"luna", std::to_string(month)}});
  request.bearer_token = token;

  auto sent = client.http.send(request);
  if (!sent) return Failure{fill(kAnafEtvaSendFailed, sent.error().text)};
  const HttpResponse& response = *sent;
  if (response.status == 401) return Failure{std::string(kUnauthorized)};
  if (response.body_error) return Failure{*response.body_error};
  if (response.status >= 200 && response.status <= 299) return response.body;
  return Failure{fill(kAnafEtvaCommunication, status_text(response.status))};
}

}  // namespace tovanel::anaf
