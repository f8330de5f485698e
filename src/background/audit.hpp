#pragma once
// Stored-record upkeep: audit entries older than two years move to audit_archive (copied
// first with their company and user, deleted from the live table only after the copy
// succeeded), and the check that every invoice's recorded XML file still exists.

#include <cstdint>

#include "state/app.hpp"

namespace tovanel::background {

// 730 days of 86,400 s: entries created strictly before now minus this are archived.
inline constexpr std::int64_t kAuditRetentionSeconds = 63'072'000;

// Archives the entries created before `cutoff`; answers how many were copied (those
// already archived are not counted). Nothing is deleted when the copy fails (thrown).
std::int64_t archive_audit_entries(db::Pool& pool, std::int64_t cutoff);

// One run of cleanup_audit_log; skipped without a state.
void run_audit_cleanup(App& app);

// The recorded XML paths that name nothing on disk; a folder counts as present.
std::int64_t count_missing_invoice_files(db::Pool& pool);

// One run of archive_check: a desktop notice "Verificare arhivă" when files are missing.
void run_archive_check(App& app);

}  // namespace tovanel::background
