#include "anaf/etransport.hpp"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/log.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kAnafEtransportSendFailed = "Upload e-Transport request eșuat: {}";
constexpr std::string_view kAnafEtransportCommunication =
    "Eroare comunicare ANAF e-Transport ({}). Reîncercați.";
constexpr std::string_view kUnexpected = "Răspuns e-Transport neașteptat de la ANAF: {}";
constexpr std::string_view kAnafEtransportRefused = "ANAF a respins declarația e-Transport: {}";
constexpr std::string_view kExecutionStatus =
    "ANAF a respins declarația e-Transport (ExecutionStatus={}).";
constexpr std::string_view kNoIndex = "Răspuns e-Transport fără index de încărcare: {}";
constexpr std::size_t kExcerptLength = 300;

// The answer's text in the charset its Content-Type names (UTF-8 when none); bytes that
// do not decode become U+FFFD.
std::string decode_body(const HttpResponse& response) {
  const std::string type = util::ascii_lower(response.header("content-type").value_or(""));
  const bool latin1 = type.find("charset=iso-8859-1") != std::string::npos ||
                      type.find("charset=latin1") != std::string::npos;
  std::string out;
  out.reserve(response.body.size());
  if (latin1) {
    for (unsigned char c : response.body) util::append_utf8(out, c);
    return out;
  }
  std::string_view rest = response.body;
  while (!rest.empty()) {
    if (auto cp = util::decode_code_point(rest)) {
      out.append(rest.substr(0, cp->size));
      rest.remove_prefix(cp->size);
    } else {
      util::append_utf8(out, 0xFFFD);
      rest.remove_prefix(1);
    }
  }
  return out;
}

std::string excerpt(std::string_view body) {
  return util::truncate_code_points(util::trim(body), kExcerptLength);
}

// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> int64_of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

std::string strip_ro_prefix(std::string_view code) {
  std::string t = util::trim(code);
  if (t.starts_with("RO") || t.starts_with("ro")) t = util::trim(std::string_view(t).substr(2));
  return t;
}

Outcome<EtransportUploadResult> read_etransport_answer(std::string_view body) {
  const auto answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded()) return Failure{fill(kUnexpected, excerpt(body))};
  if (answer.is_object()) {
    auto errors = answer.find("Errors");
    if (errors == answer.end()) errors = answer.find("errors");
    if (errors != answer.end() && errors->is_array()) {
      std::string joined;
      bool any = false;
      for (const auto& element : *errors) {
        if (!element.is_object()) continue;
        const auto member = element.contains("errorMessage") ? element.find("errorMessage")
                                                             : element.find("message");
        if (member == element.end() || !member->is_string()) continue;
        if (any) joined += "; ";
        joined += member->get<std::string>();
        any = true;
      }
      if (any) return Failure{fill(kAnafEtransportRefused, joined)};
    }
    if (const auto status = answer.find("ExecutionStatus"); status != answer.end()) {
      if (const auto code = int64_of(*status); code && *code != 0)
        return Failure{fill(kExecutionStatus, std::to_string(*code))};
    }
  }
  EtransportUploadResult result;
  if (answer.is_object()) {
    if (const auto index = answer.find("index_incarcare"); index != answer.end()) {
      if (index->is_string()) {
        result.index_incarcare = index->get<std::string>();
      } else if (const auto n = int64_of(*index)) {
        result.index_incarcare = std::to_string(*n);
      }
    }
    if (const auto uit = answer.find("UIT"); uit != answer.end() && uit->is_string())
      result.uit = uit->get<std::string>();
  }
  if (result.index_incarcare.empty()) return Failure{fill(kNoIndex, excerpt(body))};
  return result;
}

Outcome<EtransportUploadResult> upload_etransport(const AnafClient& client,
                                                  const std::string& token, std::string_view cui,
                                                  const std::string& xml) {
  HttpRequest request;
  request.method = "POST";
  request.url = client.base_url + "/ETRANSPORT/ws/v1/upload/ETRANSP/" + strip_ro_prefix(cui) + "/2";
  request.headers = {{"Content-Type", "application/xml"}};
  request.body = xml;
  request.bearer_token = token;

  auto sent = client.http.send(request);
  if (!sent) return Failure{fill(kAnafEtransportSendFailed, sent.error().text)};
  const HttpResponse& response = *sent;
  if (response.status == 401) return Failure{std::string(kUnauthorized)};
  if (response.body_error) return Failure{*response.body_error};
  const std::string body = decode_body(response);
  if (response.status < 200 || response.status > 299) {
    log::warn(
        kTargetClient, "ANAF e-Transport upload error",
        {{"status", std::to_string(response.status)}, {"body_len", std::to_string(body.size())}});
    return Failure{fill(kAnafEtransportCommunication, status_text(response.status))};
  }
  return read_etransport_answer(body);
}

}  // namespace tovanel::anaf
