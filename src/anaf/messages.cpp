#include "anaf/messages.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kSpvServiceHost = "https://webserviced.anaf.ro";
constexpr std::string_view kNoMessagesPrefix = "Nu exista mesaje";
constexpr const char* kMessagesRefused = "ANAF a refuzat lista de mesaje: {}";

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

Outcome<MessagesPage> read_listing_page(std::string_view text) {
  nlohmann::json page;
  try {
    page = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Failure{std::string(e.what())};
  }
  if (!page.is_object()) return Failure{std::string("expected a JSON object")};
  MessagesPage out;
  const auto list = page.find("mesaje");
  if (list == page.end() || list->is_null()) {
    // The authority answers its refusals (no right for the fiscal code, a bad parameter,
    // the daily limit) as 200 with "eroare"; only "no messages" is an empty list.
    const auto refusal = page.find("eroare");
    if (refusal != page.end() && refusal->is_string()) {
      const std::string text_of = refusal->get<std::string>();
      if (text_of.rfind(kNoMessagesPrefix, 0) != 0)
        out.refusal = fmt::format(fmt::runtime(kMessagesRefused), text_of);
    }
    return out;
  }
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
    out.messages.push_back(std::move(raw));
  }
  if (const auto pages = page.find("numar_total_pagini");
      pages != page.end() && pages->is_number_integer() && pages->get<std::int64_t>() >= 0)
    out.total_pages = static_cast<std::uint32_t>(
        std::min<std::int64_t>(pages->get<std::int64_t>(), kMaxMessagePages));
  return out;
}

Outcome<std::vector<SpvMessageRaw>> read_messages_page(std::string_view text) {
  auto page = read_listing_page(text);
  if (!page) return Failure{page.error()};
  if (page->refusal) return Failure{*page->refusal};
  return std::move(page->messages);
}

std::string cif_digits(std::string_view cif) {
  std::string out;
  for (char c : cif)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

Outcome<std::vector<SpvMessageRaw>> list_messages_typed(const AnafClient& client,
                                                        const std::string& token,
                                                        std::string_view cif, std::string_view tip,
                                                        std::uint32_t days) {
  // The interval in milliseconds, ending now; the authority refuses a start more than 60
  // days back, so a 60-day window starts a minute later.
  const std::shared_ptr<Clock> clock = client.clock ? client.clock : system_clock();
  const std::int64_t end_ms = clock->now_unix() * 1000;
  constexpr std::int64_t kDayMs = 86'400'000;
  const std::int64_t start_ms =
      std::max(end_ms - static_cast<std::int64_t>(days) * kDayMs, end_ms - 60 * kDayMs + 60'000);
  const std::string start_text = std::to_string(start_ms), end_text = std::to_string(end_ms);
  const std::string digits = cif_digits(cif);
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
    request.url = client.base_url + "/FCTEL/rest/listaMesajePaginatieFactura?" +
                  form_encode({{"startTime", start_text},
                               {"endTime", end_text},
                               {"cif", digits},
                               {"pagina", page_text},
                               {"filtru", std::string(tip)}});
    CallPolicy policy;
    policy.send_failure = "List messages request eșuat (pagina " + page_text + "): {}";
    policy.rate_limit = "ANAF list_messages rate-limited (429) la pagina " + page_text;
    policy.server_error_log = "ANAF list_messages server error";
    policy.other_error_log = "ANAF list messages error";
    policy.extra_fields = {{"page", page_text}};
    policy.body_before_status = true;
    auto answer = send_with_policy(client, request, token, policy);
    if (!answer) return Failure{answer.error().text};
    auto listed = read_listing_page(answer->body);
    if (!listed)
      return Failure{fmt::format("JSON messages invalid la pagina {}: {}", page, listed.error())};
    if (listed->refusal) return Failure{*listed->refusal};
    if (listed->messages.empty()) return all;
    for (auto& m : listed->messages) all.push_back(std::move(m));
    // Past the last page the authority answers a refusal, not an empty page.
    if (listed->total_pages && page >= *listed->total_pages) return all;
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
