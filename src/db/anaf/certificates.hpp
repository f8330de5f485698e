#pragma once
// The certificates table: metadata of a company's authority credentials (the tokens
// themselves live in the credential store). A completed authorisation records its row;
// revocation marks the rows inactive. SQL failures are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Certificate {
  std::string id;
  std::string company_id;
  std::string keychain_ref;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
  std::int64_t refreshable_until = 0;
  bool is_active = true;
  std::optional<std::int64_t> last_refreshed_at;
  std::optional<std::int64_t> last_used_at;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// The company's rows, newest first.
std::vector<Certificate> list_certificates(Pool& pool, std::string_view company_id);

// Records an authorisation whose tokens the credential store keeps under keychain_ref: a new
// active row, or, when that entry was recorded before (a renewal rewrites it), that row with
// the new times, active again and stamped as refreshed. The company's other rows go inactive.
void record_certificate(Pool& pool, std::string_view company_id, std::string_view keychain_ref,
                        std::int64_t issued_at, std::int64_t expires_at,
                        std::int64_t refreshable_until);

// Marks every row of the company inactive.
void deactivate_certificates(Pool& pool, std::string_view company_id);

// Turns the company's SPV access flag on.
void enable_company_spv(Pool& pool, std::string_view company_id);

// Turns the company's SPV access flag off.
void disable_company_spv(Pool& pool, std::string_view company_id);

}  // namespace tovanel::db
