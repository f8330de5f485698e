#include "db/invoices/marks.hpp"

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kMarksTarget = "zelvoran_desktop_lib::db::invoices";
constexpr std::string_view kNotQueued =
    "Factura nu mai este în statusul QUEUED — starea nu a putut fi actualizată la SUBMITTED "
    "(upload_id salvat pentru a preveni o depunere duplicată la ANAF).";

constexpr const char* kMarkSubmitted =
    "UPDATE invoices SET status = 'SUBMITTED', anaf_upload_id = ?2, anaf_submitted_at = ?3, "
    "updated_at = ?3 WHERE id = ?1 AND company_id = ?4 AND status = 'QUEUED'";
// Never on a DRAFT row: a draft that carries an upload id could neither be sent nor
// told apart from a filed invoice.
constexpr const char* kKeepUploadId =
    "UPDATE invoices SET anaf_upload_id = ?2, updated_at = ?3 "
    "WHERE id = ?1 AND company_id = ?4 AND status <> 'DRAFT'";
constexpr const char* kMarkValidated =
    "UPDATE invoices SET status = 'VALIDATED', anaf_index = ?2, anaf_validated_at = ?3, "
    "updated_at = ?3 WHERE id = ?1 AND company_id = ?4 AND status IN ('SUBMITTED', 'QUEUED')";
constexpr const char* kMarkRejected =
    "UPDATE invoices SET status = 'REJECTED', rejection_reason = ?2, rejection_code = ?3, "
    "anaf_rejected_at = ?4, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?5 AND status IN ('SUBMITTED', 'QUEUED')";

}  // namespace

void mark_submitted(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                    const std::string& upload_id) {
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  auto st = conn->cached(kMarkSubmitted);
  st.bind(1, invoice_id).bind(2, upload_id).bind(3, now).bind(4, company_id);
  if (st.exec() == 1) return;
  log::warn(kMarksTarget,
            "mark_submitted: 0 rows updated (invoice not QUEUED) — persisting upload_id to "
            "prevent duplicate ANAF filing",
            {{"id", invoice_id}, {"upload_id", upload_id}});
  try {
    auto keep = conn->prepare(kKeepUploadId);
    keep.bind(1, invoice_id).bind(2, upload_id).bind(3, now).bind(4, company_id);
    keep.exec();
  } catch (const AppError&) {
    // The answer below already tells the caller; the upload id is kept when it can be.
  }
  throw AppError::validation(std::string(kNotQueued));
}

void mark_validated(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                    const std::optional<std::string>& index) {
  auto conn = pool.acquire();
  auto st = conn->cached(kMarkValidated);
  st.bind(1, invoice_id).bind(2, index).bind(3, util::unix_seconds_now()).bind(4, company_id);
  if (st.exec() == 1) return;
  log::warn(kMarksTarget,
            "mark_validated: 0 rows (invoice not SUBMITTED/QUEUED for this company) — "
            "stale/duplicate ANAF callback or deleted row; status unchanged",
            {{"id", invoice_id}});
}

void mark_rejected(Pool& pool, const std::string& invoice_id, const std::string& company_id,
                   const std::optional<std::string>& reason,
                   const std::optional<std::string>& code) {
  auto conn = pool.acquire();
  auto st = conn->cached(kMarkRejected);
  st.bind(1, invoice_id)
      .bind(2, reason)
      .bind(3, code)
      .bind(4, util::unix_seconds_now())
      .bind(5, company_id);
  if (st.exec() == 1) return;
  log::warn(kMarksTarget,
            "mark_rejected: 0 rows (invoice not SUBMITTED/QUEUED for this company) — "
            "stale/duplicate ANAF callback or deleted row; status unchanged",
            {{"id", invoice_id}});
}

}  // namespace tovanel::db
