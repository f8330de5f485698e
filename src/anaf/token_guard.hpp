#pragma once
// A usable access token for one company before a call to the authority.
//
// require_anaf_token answers the stored token while it is valid for more than 60 seconds;
// otherwise it takes the process's token-refresh lock, reads the tokens again (another
// caller may have refreshed them meanwhile), refreshes once and stores the new bundle.
// ensure_company_token is the refresh after a refused token ("ANAF_UNAUTHORIZED"): under
// the lock, a stored token other than the refused one is answered as it is; the refused
// one is refreshed whatever its expiry.
//
// Failures are ready texts for AppError::other. The lock is released on every path and is
// never held across anything but the read, the refresh grant and the store write.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "anaf/outcome.hpp"
#include "anaf/token_store.hpp"
#include "core/platform.hpp"
#include "db/pool/pool_fwd.hpp"

namespace tovanel::anaf {

inline constexpr std::int64_t kTokenMarginSeconds = 60;

// Whether a stored token may still be used at `now`: expires_at > now + 60.
bool token_is_valid(const TokenBundle& bundle, std::int64_t now);

Outcome<std::string> require_anaf_token(db::Pool& pool, std::mutex& refresh_lock,
                                        CredentialStore& store, const std::string& company_id);

Outcome<std::string> ensure_company_token(db::Pool& pool, std::mutex& refresh_lock,
                                          CredentialStore& store, const std::string& company_id,
                                          const std::optional<std::string>& refused_token);

}  // namespace tovanel::anaf
