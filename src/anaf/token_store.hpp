#pragma once
// Each company's OAuth tokens in the operating system's credential store, never in the
// database. Entries lie under the service kTokenService:
//   "{company}"          meta: {"expires_at":…,"chunked":true} (an older layout held the
//                        whole bundle here as JSON; it is still read, never written)
//   "{company}::at::n"   number of pieces of the access token, then "::at::0", "::at::1"…
//   "{company}::rt::n"   the same for the refresh token
// A token is cut into pieces of at most 2000 bytes, never inside a UTF-8 sequence.
//
// Loads and deletes never fail (a company whose tokens do not load is not authorised);
// writes answer the first failure as a text and stop. The store takes no lock: refreshes
// are serialised by the callers' token-refresh lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anaf/outcome.hpp"
#include "core/platform.hpp"

namespace tovanel::anaf {

inline constexpr std::string_view kTokenService = "zelvoran";
inline constexpr std::size_t kTokenPieceBytes = 2000;

struct TokenBundle {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_at = 0;  // Unix seconds, UTC

  bool operator==(const TokenBundle&) const = default;
};

std::optional<TokenBundle> load_company_token(CredentialStore& store,
                                              const std::string& company_id);
Status<> save_company_token(CredentialStore& store, const std::string& company_id,
                            const TokenBundle& bundle);
void delete_company_token(CredentialStore& store, const std::string& company_id);

// One value in pieces under `key` ("{company}::at" or "{company}::rt").
std::optional<std::string> read_token_entry(CredentialStore& store, const std::string& key);
Status<> write_token_entry(CredentialStore& store, const std::string& key, std::string_view value);
void delete_token_entry(CredentialStore& store, const std::string& key);

// The pieces a value is stored in (none for an empty value).
std::vector<std::string> cut_token_value(std::string_view value);

}  // namespace tovanel::anaf
