#include "db/audit.hpp"

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDbAuditTarget = "zelvoran_desktop_lib::db::audit";
constexpr const char* kDbAuditInsert =
    "INSERT INTO audit_log (id, action, entity_type, entity_id, company_id, metadata, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, unixepoch())";
constexpr const char* kInsertAttributed =
    "INSERT INTO audit_log (id, action, entity_type, entity_id, company_id, metadata, user_id, "
    "user_label, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, unixepoch())";

void warn_failure(std::string_view message, std::string_view action, std::string_view entity_type,
                  std::string_view entity_id, const std::string& error) {
  log::warn(kDbAuditTarget, message,
            {{"action", std::string(action)},
             {"entity_type", std::string(entity_type)},
             {"entity_id", std::string(entity_id)},
             {"error", error}});
}

}  // namespace

void write_audit_log(Pool& pool, std::string_view action, std::string_view entity_type,
                     std::string_view entity_id, const std::optional<std::string>& company_id,
                     const std::optional<std::string>& metadata) {
  try {
    auto conn = pool.acquire();
    conn->prepare(kDbAuditInsert)
        .bind(1, util::uuid_v7())
        .bind(2, action)
        .bind(3, entity_type)
        .bind(4, entity_id)
        .bind(5, company_id)
        .bind(6, metadata)
        .exec();
  } catch (const AppError& e) {
    warn_failure("Failed to write audit_log entry (non-fatal)", action, entity_type, entity_id,
                 e.text());
  }
}

void write_audit_log(Connection& conn, std::string_view action, std::string_view entity_type,
                     std::string_view entity_id, const std::optional<std::string>& company_id,
                     const std::optional<std::string>& metadata) {
  try {
    conn.exec("SAVEPOINT audit_entry");
  } catch (const AppError& e) {
    warn_failure("Failed to write audit_log entry (non-fatal)", action, entity_type, entity_id,
                 e.text());
    return;
  }
  try {
    conn.prepare(kDbAuditInsert)
        .bind(1, util::uuid_v7())
        .bind(2, action)
        .bind(3, entity_type)
        .bind(4, entity_id)
        .bind(5, company_id)
        .bind(6, metadata)
        .exec();
    conn.exec("RELEASE audit_entry");
  } catch (const AppError& e) {
    warn_failure("Failed to write audit_log entry (non-fatal)", action, entity_type, entity_id,
                 e.text());
    try {
      conn.exec("ROLLBACK TO audit_entry; RELEASE audit_entry");
    } catch (const AppError&) {
      // The caller's commit or rollback settles the connection.
    }
  }
}

void write_audit_log_attributed(Pool& pool, std::string_view action, std::string_view entity_type,
                                std::string_view entity_id,
                                const std::optional<std::string>& company_id,
                                const std::optional<std::string>& metadata,
                                const std::optional<std::string>& user_id,
                                const std::optional<std::string>& user_label) {
  try {
    auto conn = pool.acquire();
    conn->prepare(kInsertAttributed)
        .bind(1, util::uuid_v7())
        .bind(2, action)
        .bind(3, entity_type)
        .bind(4, entity_id)
        .bind(5, company_id)
        .bind(6, metadata)
        .bind(7, user_id)
        .bind(8, user_label)
        .exec();
  } catch (const AppError& e) {
    warn_failure("Failed to write attributed audit_log entry (non-fatal)", action, entity_type,
                 entity_id, e.text());
  }
}

}  // namespace tovanel::db
