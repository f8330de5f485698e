#include "background/audit.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "state/notify.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kBackgroundAuditTarget = "zelvoran_desktop_lib::background::recovery";

constexpr const char* kCopyOld =
    "INSERT OR IGNORE INTO audit_archive (id, action, entity_type, entity_id, metadata, "
    "created_at, company_id, user_id, user_label) SELECT id, action, entity_type, entity_id, "
    "metadata, created_at, company_id, user_id, user_label FROM audit_log WHERE created_at < ?1";
constexpr const char* kPurgeOld = "DELETE FROM audit_log WHERE created_at < ?1";
constexpr const char* kSelectXmlPaths =
    "SELECT xml_path FROM invoices WHERE xml_path IS NOT NULL ORDER BY id";

constexpr const char* kArchiveTitle = "Verificare arhivă";
constexpr const char* kArchiveBody = "{} fișiere XML lipsesc din arhivă.";

std::int64_t background_audit_unix_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::int64_t archive_audit_entries(db::Pool& pool, std::int64_t cutoff) {
  std::int64_t archived = 0;
  {
    auto conn = pool.acquire();
    archived = conn->prepare(kCopyOld).bind(1, cutoff).exec();
  }
  try {
    auto conn = pool.acquire();
    conn->prepare(kPurgeOld).bind(1, cutoff).exec();
  } catch (const std::exception&) {
    // The entries are archived; a later run deletes them.
  }
  return archived;
}

void run_audit_cleanup(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  const std::int64_t cutoff =
      background_audit_unix_seconds(app.time().now()) - kAuditRetentionSeconds;
  std::int64_t archived = 0;
  try {
    archived = archive_audit_entries(state->pool(), cutoff);
  } catch (const AppError& e) {
    log::warn(kBackgroundAuditTarget, "Audit archive failed — skipping purge to avoid data loss",
              {{"error", e.display_text()}});
    return;
  }
  log::info(kBackgroundAuditTarget, "Audit log cleanup done (rows archived before purge)",
            {{"archived", std::to_string(archived)}});
}

std::int64_t count_missing_invoice_files(db::Pool& pool) {
  std::vector<std::string> paths;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSelectXmlPaths);
    while (st.step()) paths.push_back(resolved_kept_text(st.text(0)));
  }
  std::int64_t missing = 0;
  for (const auto& path : paths) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec) || ec) ++missing;
  }
  return missing;
}

void run_archive_check(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) return;
  std::int64_t missing = 0;
  try {
    missing = count_missing_invoice_files(state->pool());
  } catch (const AppError& e) {
    log::warn(kBackgroundAuditTarget, "archive_check: failed to query invoices, skipping run",
              {{"error", e.display_text()}});
    return;
  }
  if (missing > 0)
    show_os_notification(app, "general", kArchiveTitle, fmt::format(kArchiveBody, missing));
}

}  // namespace tovanel::background
