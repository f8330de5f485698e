#include "anaf/upload.hpp"

#include "anaf/answers.hpp"
#include "anaf/archive.hpp"
#include "anaf/pinning.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kNotConnected =
    "Conectare la ANAF eșuată (factura NU a fost trimisă): {}";
constexpr std::string_view kInterrupted =
    "Comunicare ANAF întreruptă în timpul trimiterii (rezultat necunoscut): {}";
constexpr std::string_view kRateLimited =
    "Limita ANAF depășită (429). Așteptați câteva minute și reîncercați.";
constexpr std::string_view kInvalidSuccess =
    "Răspuns ANAF invalid la un status de succes — factura poate fi deja înregistrată la ANAF "
    "(verificați SPV înainte de a retrimite): {}";
constexpr std::string_view kUploadRefused = "ANAF a respins factura: {}";

UploadError error(UploadErrorKind kind, std::string message) { return {kind, std::move(message)}; }

}  // namespace

UploadErrorKind classify_send_failure(bool never_connected) {
  return never_connected ? UploadErrorKind::NotSent : UploadErrorKind::Ambiguous;
}

Outcome<std::string, UploadError> upload_invoice(const AnafClient& client, const std::string& token,
                                                 std::string_view cif, const std::string& xml) {
  HttpRequest request;
  request.method = "POST";
  request.url =
      client.base_url + "/FCTEL/rest/upload?standard=UBL&cif=" + url_encode(efactura_cif(cif));
  request.file = FilePart{"file", "factura.xml", "text/xml", xml};

  CallPolicy policy;
  policy.send_failure = "{}";
  policy.rate_limit = std::string(kRateLimited);
  policy.server_error_log = "ANAF upload server error";
  policy.other_error_log = "ANAF upload error";
  policy.on_rate_limit_wait = [](std::uint64_t delay) {
    log::warn(kTargetClient, "ANAF 429 rate-limit — așteptăm", {{"delay", std::to_string(delay)}});
  };
  policy.on_server_error_wait = [](int attempt, std::uint64_t delay, int status) {
    log::warn(kTargetClient, "ANAF 5xx — reîncercare",
              {{"attempt", std::to_string(attempt)},
               {"delay", std::to_string(delay)},
               {"status", std::to_string(status)}});
  };
  policy.on_rate_limited = [](std::size_t body_len) {
    log::warn(kTargetClient, "ANAF upload rate-limited (429)",
              {{"body_len", std::to_string(body_len)}});
  };

  auto answer = send_with_policy(client, request, token, policy);
  if (!answer) {
    const CallFailure& failure = answer.error();
    switch (failure.kind) {
      case CallFailure::Kind::Send: {
        const UploadErrorKind kind = classify_send_failure(failure.never_connected);
        return Failure{error(
            kind,
            fill(kind == UploadErrorKind::NotSent ? kNotConnected : kInterrupted, failure.text))};
      }
      case CallFailure::Kind::Body:
        // The answer had begun: the file went.
        return Failure{error(UploadErrorKind::Ambiguous, fill(kInterrupted, failure.text))};
      default:
        return Failure{error(UploadErrorKind::Failed, failure.text)};
    }
  }
  log_leaf_certificate(*answer);
  UploadAnswer read = read_upload_answer(answer->body);
  switch (read.kind) {
    case UploadAnswer::Kind::Accepted:
      return std::move(read.text);
    case UploadAnswer::Kind::Refused:
      // The authority read the request and said no: nothing was filed.
      return Failure{error(UploadErrorKind::Failed, fill(kUploadRefused, read.text))};
    case UploadAnswer::Kind::Unreadable:
      break;
  }
  return Failure{error(UploadErrorKind::Ambiguous, fill(kInvalidSuccess, read.text))};
}

}  // namespace tovanel::anaf
