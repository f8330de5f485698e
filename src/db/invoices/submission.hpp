#pragma once
// The invoice's side of a submission to the tax authority: the claim that makes one
// submission the only one, the way back to DRAFT, the archived file's path and the
// invoice events the submission leaves. Statement by statement on the pool, no
// transaction; every status change is a guarded UPDATE.
//
//   if (!db::claim_invoice_for_submission(pool, id, company_id)) -> refuse, nothing changed
//   ... upload ...
//   db::revert_invoice_to_draft(pool, id);   // nothing reached the authority

#include <cstdint>
#include <string>
#include <string_view>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// DRAFT -> QUEUED for the company's invoice. False when no row changed: the invoice is not
// in DRAFT, belongs to another company, or already carries an upload id (it reached the
// authority once and must not be filed again). Database failures are thrown.
bool claim_invoice_for_submission(Pool& pool, const std::string& invoice_id,
                                  const std::string& company_id);

// QUEUED -> DRAFT. Never fails its caller: a database failure is logged at ERROR.
void revert_invoice_to_draft(Pool& pool, const std::string& invoice_id);

// Stores the full path of the archived XML. Database failures are thrown.
void set_invoice_xml_path(Pool& pool, const std::string& invoice_id, const std::string& path);
// Issued invoices of the period not yet validated by the authority (drafts, queued, sent,
// rejected): the journal leaves them out until they are.
std::uint64_t count_awaiting_validation(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to);
// The authority's signed archive stored for a validated invoice.
void set_invoice_signature_path(Pool& pool, const std::string& invoice_id, const std::string& path);

inline constexpr std::string_view kEventSubmittedToAnaf = "SUBMITTED_TO_ANAF";
inline constexpr std::string_view kEventUploadAmbiguous = "UPLOAD_AMBIGUOUS";

// One invoice event (new UUID v7 id, metadata NULL, created now); answers its id. Database
// failures are thrown; the submission only logs them, since the authority's answer stands
// regardless.
std::string insert_invoice_event(Pool& pool, const std::string& invoice_id,
                                 std::string_view event_type, const std::string& message);

// The marker an upload writes before its request leaves: it changes the message of that
// one event once the outcome proves uncertain, and deletes it once the outcome is known.
// Database failures are thrown.
void set_invoice_event_message(Pool& pool, const std::string& event_id, const std::string& message);
void delete_invoice_event(Pool& pool, const std::string& event_id);

// Whether the company's invoice is QUEUED without an upload id and carries an
// UPLOAD_AMBIGUOUS marker: an upload of it may have reached the authority.
bool upload_in_doubt(Pool& pool, const std::string& invoice_id, const std::string& company_id);

}  // namespace tovanel::db
