#include "anaf/token_store.hpp"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

const std::string kService(kTokenService);

// The store's own description of a failure.
std::string token_store_store_text(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
  return e.what();
}

std::optional<std::string> try_get(CredentialStore& store, const std::string& account) {
  try {
    return store.get(kService, account);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool try_remove(CredentialStore& store, const std::string& account) {
  try {
    return store.remove(kService, account);
  } catch (const std::exception&) {
    return false;
  }
}

// A count: decimal digits with white space around and one optional leading "+".
std::optional<std::uint64_t> read_count(const std::string& text) {
  std::string_view digits = text;
  const std::string trimmed = util::trim(digits);
  digits = trimmed;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<std::int64_t> signed_integer(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return it->get<std::int64_t>();
}

std::optional<TokenBundle> read_legacy(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto at = value.find("access_token");
  const auto rt = value.find("refresh_token");
  const auto expires = signed_integer(value, "expires_at");
  if (at == value.end() || !at->is_string() || rt == value.end() || !rt->is_string() || !expires)
    return std::nullopt;
  return TokenBundle{at->get<std::string>(), rt->get<std::string>(), *expires};
}

}  // namespace

std::vector<std::string> cut_token_value(std::string_view value) {
  std::vector<std::string> pieces;
  while (value.size() > kTokenPieceBytes) {
    std::size_t end = kTokenPieceBytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    if (end == 0) end = kTokenPieceBytes;  // not UTF-8: cut at the byte limit
    pieces.emplace_back(value.substr(0, end));
    value.remove_prefix(end);
  }
  if (!value.empty()) pieces.emplace_back(value);
  return pieces;
}

std::optional<std::string> read_token_entry(CredentialStore& store, const std::string& key) {
  std::optional<std::uint64_t> count;
  if (auto text = try_get(store, key + "::n")) count = read_count(*text);
  std::string value;
  if (count) {
    if (*count == 0) return std::nullopt;
    for (std::uint64_t i = 0; i < *count; ++i) {
      auto piece = try_get(store, fmt::format("{}::{}", key, i));
      if (!piece) return std::nullopt;
      value += *piece;
    }
    return value;
  }
  // The count is lost: take the pieces up to the first missing one.
  bool any = false;
  for (std::uint64_t i = 0;; ++i) {
    auto piece = try_get(store, fmt::format("{}::{}", key, i));
    if (!piece) break;
    any = true;
    value += *piece;
  }
  if (!any) return std::nullopt;
  return value;
}

Status<> write_token_entry(CredentialStore& store, const std::string& key, std::string_view value) {
  std::optional<std::uint64_t> old_count;
  if (auto text = try_get(store, key + "::n")) old_count = read_count(*text);
  const std::vector<std::string> pieces = cut_token_value(value);
  auto write = [&store](const std::string& account, const std::string& text) -> Status<> {
    try {
      store.set(kService, account, text);
    } catch (const std::exception& e) {
      return Failure{fmt::format("keychain write '{}': {}", account, token_store_store_text(e))};
    }
    return Done{};
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto written = write(fmt::format("{}::{}", key, i), pieces[i]);
    if (!written) return written;
  }
  auto count = write(key + "::n", std::to_string(pieces.size()));
  if (!count) return count;
  // Pieces beyond the new count go; a damaged count (absurdly large) stops after four
  // missing pieces in a row rather than walking its whole range.
  if (old_count && *old_count > pieces.size()) {
    int misses = 0;
    for (std::uint64_t j = pieces.size(); j < *old_count && misses < 4; ++j)
      misses = try_remove(store, fmt::format("{}::{}", key, j)) ? 0 : misses + 1;
  }
  return Done{};
}

void delete_token_entry(CredentialStore& store, const std::string& key) {
  try_remove(store, key + "::n");
  int misses = 0;
  for (std::uint64_t i = 0; misses < 4; ++i)
    misses = try_remove(store, fmt::format("{}::{}", key, i)) ? 0 : misses + 1;
}

std::optional<TokenBundle> load_company_token(CredentialStore& store,
                                              const std::string& company_id) {
  const auto text = try_get(store, company_id);
  if (!text) return std::nullopt;
  const auto meta = nlohmann::json::parse(*text, nullptr, false);
  if (meta.is_discarded()) return std::nullopt;
  if (meta.is_object()) {
    const auto expires = signed_integer(meta, "expires_at");
    const auto chunked = meta.find("chunked");
    const bool chunked_ok = chunked == meta.end() || chunked->is_boolean();
    if (expires && chunked_ok && chunked != meta.end() && chunked->get<bool>()) {
      auto access = read_token_entry(store, company_id + "::at");
      auto refresh = read_token_entry(store, company_id + "::rt");
      if (!access || !refresh) return std::nullopt;
      return TokenBundle{std::move(*access), std::move(*refresh), *expires};
    }
  }
  return read_legacy(meta);
}

Status<> save_company_token(CredentialStore& store, const std::string& company_id,
                            const TokenBundle& bundle) {
  if (auto at = write_token_entry(store, company_id + "::at", bundle.access_token); !at) return at;
  if (auto rt = write_token_entry(store, company_id + "::rt", bundle.refresh_token); !rt) return rt;
  const std::string meta = fmt::format(R"({{"expires_at":{},"chunked":true}})", bundle.expires_at);
  try {
    store.set(kService, company_id, meta);
  } catch (const std::exception& e) {
    return Failure{fmt::format("keychain write meta: {}", token_store_store_text(e))};
  }
  return Done{};
}

void delete_company_token(CredentialStore& store, const std::string& company_id) {
  try_remove(store, company_id);
  delete_token_entry(store, company_id + "::at");
  delete_token_entry(store, company_id + "::rt");
}

}  // namespace tovanel::anaf
