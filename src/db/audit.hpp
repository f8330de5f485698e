#pragma once
// Writers of the append-only audit log. They never fail the caller: a failed insert is
// logged at WARN and swallowed. Call them after the recorded change has been written;
// each uses a pooled connection of its own, outside the caller's transaction.

#include <optional>
#include <string>
#include <string_view>

#include "db/pool/pool.hpp"

namespace tovanel::db {

void write_audit_log(Pool& pool, std::string_view action, std::string_view entity_type,
                     std::string_view entity_id, const std::optional<std::string>& company_id,
                     const std::optional<std::string>& metadata);

// The same entry on the caller's connection, inside its open write transaction, so a
// change and its entry cost one commit. A failed insert is rolled back to a savepoint
// and logged at WARN; the caller's transaction goes on.
void write_audit_log(Connection& conn, std::string_view action, std::string_view entity_type,
                     std::string_view entity_id, const std::optional<std::string>& company_id,
                     const std::optional<std::string>& metadata);
void write_audit_log_attributed(Pool& pool, std::string_view action, std::string_view entity_type,
                                std::string_view entity_id,
                                const std::optional<std::string>& company_id,
                                const std::optional<std::string>& metadata,
                                const std::optional<std::string>& user_id,
                                const std::optional<std::string>& user_label);

}  // namespace tovanel::db
