#pragma once
// The marks through which the tax-authority client and the background tasks record the
// authority's answers about an upload. Each is one guarded UPDATE naming the expected old
// status(es), the invoice id and the company; none writes an event or an audit entry
// (the callers do). Database failures are thrown as Database.
//
//   db::mark_submitted(pool, invoice_id, company_id, upload_id);   // QUEUED -> SUBMITTED
//   db::mark_validated(pool, invoice_id, company_id, index);       // QUEUED/SUBMITTED -> VALIDATED
//   db::mark_rejected(pool, invoice_id, company_id, reason, code); // QUEUED/SUBMITTED -> REJECTED

#include <optional>
#include <string>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// QUEUED -> SUBMITTED with the upload id and time. When the invoice is not QUEUED the
// upload id is stored all the same (so the upload is never filed twice), except on a
// DRAFT row, and the call fails with Validation; the status is not changed.
void mark_submitted(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                    const std::string& upload_id);

// QUEUED or SUBMITTED -> VALIDATED with the download index (NULL when absent). A late or
// repeated verdict for an invoice in another status succeeds and changes nothing.
void mark_validated(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                    const std::optional<std::string>& index);

// QUEUED or SUBMITTED -> REJECTED with the reason and code. Like mark_validated, a
// verdict for an invoice in another status succeeds and changes nothing.
void mark_rejected(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                   const std::optional<std::string>& reason,
                   const std::optional<std::string>& code);

}  // namespace tovanel::db
