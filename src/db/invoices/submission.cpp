#include "db/invoices/submission.hpp"

#include "core/kept_file.hpp"
#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kSubmissionTarget = "zelvoran_desktop_lib::commands::anaf";

// An upload id on a DRAFT row means the authority may already hold the file.
constexpr const char* kClaim =
    "UPDATE invoices SET status = 'QUEUED', updated_at = unixepoch() "
    "WHERE id = ?1 AND status = 'DRAFT' AND company_id = ?2 AND anaf_upload_id IS NULL";
constexpr const char* kRevert =
    "UPDATE invoices SET status = 'DRAFT', updated_at = unixepoch() "
    "WHERE id = ?1 AND status = 'QUEUED'";
constexpr const char* kSetXmlPath =
    "UPDATE invoices SET xml_path = ?1, updated_at = unixepoch() WHERE id = ?2";
constexpr const char* kSetSignaturePath =
    "UPDATE invoices SET signature_xml_path = ?1, updated_at = unixepoch() WHERE id = ?2";
constexpr const char* kSubmissionInsertEvent =
    "INSERT INTO invoice_events (id, invoice_id, event_type, message, metadata, created_at) "
    "VALUES (?1, ?2, ?3, ?4, NULL, unixepoch())";
constexpr const char* kSetEventMessage = "UPDATE invoice_events SET message = ?2 WHERE id = ?1";
constexpr const char* kDeleteEvent = "DELETE FROM invoice_events WHERE id = ?1";
constexpr const char* kUploadInDoubt =
    "SELECT COUNT(*) FROM invoices i WHERE i.id = ?1 AND i.company_id = ?2 AND "
    "i.status = 'QUEUED' AND (i.anaf_upload_id IS NULL OR i.anaf_upload_id = '') AND EXISTS "
    "(SELECT 1 FROM invoice_events e WHERE e.invoice_id = i.id AND "
    "e.event_type = 'UPLOAD_AMBIGUOUS')";

// Issued invoices the books take only once the authority validated them.
constexpr const char* kAwaitingValidation =
    "SELECT COUNT(*) FROM invoices WHERE company_id = ?1 AND issue_date >= ?2 AND "
    "issue_date <= ?3 AND status IN ('DRAFT','QUEUED','SUBMITTED','REJECTED')";

}  // namespace

bool claim_invoice_for_submission(Pool& pool, const std::string& invoice_id,
                                  const std::string& company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kClaim).bind(1, invoice_id).bind(2, company_id).exec() == 1;
}

void revert_invoice_to_draft(Pool& pool, const std::string& invoice_id) {
  try {
    auto conn = pool.acquire();
    conn->prepare(kRevert).bind(1, invoice_id).exec();
  } catch (const AppError& e) {
    log::error(kSubmissionTarget, "Failed to revert invoice to DRAFT status after ANAF error",
               {{"error", e.text()}, {"invoice_id", invoice_id}});
  }
}

void set_invoice_xml_path(Pool& pool, const std::string& invoice_id, const std::string& path) {
  auto conn = pool.acquire();
  conn->prepare(kSetXmlPath).bind(1, stored_kept_path(path)).bind(2, invoice_id).exec();
}

void set_invoice_signature_path(Pool& pool, const std::string& invoice_id,
                                const std::string& path) {
  auto conn = pool.acquire();
  conn->prepare(kSetSignaturePath).bind(1, stored_kept_path(path)).bind(2, invoice_id).exec();
}

std::string insert_invoice_event(Pool& pool, const std::string& invoice_id,
                                 std::string_view event_type, const std::string& message) {
  std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  conn->prepare(kSubmissionInsertEvent)
      .bind(1, id)
      .bind(2, invoice_id)
      .bind(3, std::string(event_type))
      .bind(4, message)
      .exec();
  return id;
}

void set_invoice_event_message(Pool& pool, const std::string& event_id,
                               const std::string& message) {
  auto conn = pool.acquire();
  conn->prepare(kSetEventMessage).bind(1, event_id).bind(2, message).exec();
}

void delete_invoice_event(Pool& pool, const std::string& event_id) {
  auto conn = pool.acquire();
  conn->prepare(kDeleteEvent).bind(1, event_id).exec();
}

std::uint64_t count_awaiting_validation(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kAwaitingValidation);
  st.bind(1, std::string(company_id)).bind(2, std::string(from)).bind(3, std::string(to));
  return st.step() ? static_cast<std::uint64_t>(st.int64(0)) : 0;
}

bool upload_in_doubt(Pool& pool, const std::string& invoice_id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUploadInDoubt);
  st.bind(1, invoice_id).bind(2, company_id);
  return st.step() && st.int64(0) > 0;
}

}  // namespace tovanel::db
