#include "anaf/messages.hpp"

#include <utf8proc.h>

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kSpvServiceHost = "https://webserviced.anaf.ro";

// A required text member; false when absent or of another type.
bool take_text(const nlohmann::json& object, const char* key, std::string& out,
               std::string& error) {
  const auto it = object.find(key);
  if (it == object.end()) {
    error = fmt::format("missing field `{}`", key);
    return false;
  }
  if (!it->is_string()) {
    error = fmt::format("invalid type for `{}`: expected a string", key);
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// An optional text member: absent and null are none; any other type is refused.
bool take_optional_text(const nlohmann::json& object, const char* key,
                        std::optional<std::string>& out, std::string& error) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = fmt::format("invalid type for `{}`: expected a string or null", key);
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

Outcome<std::vector<SpvMessageRaw>> read_messages_page(std::string_view text) {
  nlohmann::json page;
  try {
    page = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Failure{std::string(e.what())};
  }
  if (!page.is_object()) return Failure{std::string("expected a JSON object")};
  std::vector<SpvMessageRaw> out;
  const auto list = page.find("mesaje");
  if (list == page.end() || list->is_null()) return out;
  if (!list->is_array())
    return Failure{std::string("invalid type for `mesaje`: expected an array")};
  std::string error;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& m = (*list)[i];
    if (!m.is_object()) return Failure{fmt::format("mesaje[{}]: expected an object", i)};
    SpvMessageRaw raw;
    if (!take_text(m, "id", raw.id, error) || !take_text(m, "tip", raw.tip, error) ||
        !take_text(m, "data_creare", raw.data_creare, error) ||
        !take_text(m, "cif", raw.cif, error) ||
        !take_optional_text(m, "id_solicitare", raw.id_solicitare, error) ||
        !take_optional_text(m, "detalii", raw.detalii, error)) {
      return Failure{fmt::format("mesaje[{}]: {}", i, error)};
    }
    out.push_back(std::move(raw));
  }
  return out;
}

Outcome<std::vector<SpvMessageRaw>> list_messages_typed(const AnafClient& client,
                                                        const std::string& token,
                                                        std::string_view cif, std::string_view tip,
                                                        std::uint32_t days) {
  std::vector<SpvMessageRaw> all;
  for (std::uint32_t page = 1;; ++page) {
    if (page > kMaxMessagePages) {
      log::warn(kTargetClient,
                fmt::format("list_messages_typed: exceeded MAX_PAGES ({}) — terminating "
                            "pagination loop to prevent infinite loop",
                            kMaxMessagePages),
                {{"page", std::to_string(page)},
                 {"company_cui", std::string(cif)},
                 {"tip", std::string(tip)}});
      return all;
    }
    const std::string page_text = std::to_string(page);
    HttpRequest request;
    request.url = client.base_url + "/FCTEL/rest/listaMesajePaginatieFiltrare?" +
                  form_encode({{"zile", std::to_string(days)},
                               {"cif", std::string(cif)},
                               {"tip", std::string(tip)},
                               {"pagina", page_text}});
    CallPolicy policy;
    policy.send_failure = "List messages request eșuat (pagina " + page_text + "): {}";
    policy.rate_limit = "ANAF list_messages rate-limited (429) la pagina " + page_text;
    policy.server_error_log = "ANAF list_messages server error";
    policy.other_error_log = "ANAF list messages error";
    policy.extra_fields = {{"page", page_text}};
    policy.body_before_status = true;
    auto answer = send_with_policy(client, request, token, policy);
    if (!answer) return Failure{answer.error().text};
    auto messages = read_messages_page(answer->body);
    if (!messages)
      return Failure{fmt::format("JSON messages invalid la pagina {}: {}", page, messages.error())};
    if (messages->empty()) return all;
    for (auto& m : *messages) all.push_back(std::move(m));
  }
}

std::string spv_service_base() {
  const char* value = std::getenv("TOVANEL_ANAF_SPV_URL");
  std::string base = value != nullptr && *value != '\0' ? value : std::string(kSpvServiceHost);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

Outcome<std::vector<SpvMessageRaw>> list_spv_messages(const AnafClient& client,
                                                      const std::string& token,
                                                      std::string_view cif, std::uint32_t days) {
  HttpRequest request;
  request.url = spv_service_base() + "/SPVWS2/rest/listaMesaje?" +
                form_encode({{"zile", std::to_string(days)}, {"cif", std::string(cif)}});
  CallPolicy policy;
  policy.retries = false;
  policy.send_failure = "List SPV messages request eșuat: {}";
  policy.other_error_log = "ANAF SPVWS2 list messages error";
  policy.communication = "Eroare comunicare ANAF SPV ({}). Reîncercați sau contactați suportul.";
  policy.body_before_status = true;
  auto answer = send_with_policy(client, request, token, policy);
  if (!answer) return Failure{answer.error().text};
  auto messages = read_messages_page(answer->body);
  if (!messages) return Failure{fmt::format("JSON SPV messages invalid: {}", messages.error())};
  return std::move(*messages);
}

std::string spv_category(std::string_view tip) {
  std::string upper;
  upper.reserve(tip.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(tip.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(tip.size());
  while (at < size) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &cp);
    if (n <= 0) {
      ++at;  // a stray byte cannot match any of the words
      continue;
    }
    at += n;
    utf8proc_uint8_t encoded[4];
    const auto len = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
    upper.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(len));
  }
  static constexpr std::pair<std::string_view, std::string_view> kCategories[] = {
      {"SOMA", "somatie"},     {"RECIP", "recipisa"}, {"DECIZ", "decizie"},
      {"NOTIF", "notificare"}, {"FACTUR", "factura"},
  };
  for (const auto& [word, category] : kCategories)
    if (upper.find(word) != std::string::npos) return std::string(category);
  return "altele";
}

}  // namespace tovanel::anaf
