#pragma once
// Settling invoices left QUEUED without an upload index: an upload whose request may have
// left (marked by the UPLOAD_AMBIGUOUS event every upload writes before it sends) or a run
// that ended before the marker, so before anything was sent. The authority's message list
// decides: an invoice it shows with an upload index is adopted as SUBMITTED; a marked one
// it does not show stays QUEUED (the user is told once), since the list shows an upload
// only once it is processed; 24 hours after the marker a complete search without a trace
// sends it back to DRAFT, safe to send again, and a search that still cannot be completed
// sends it back with a warning to look in SPV first. An unmarked invoice the search does
// not find goes back to DRAFT at once.
//
// Every QUEUED invoice is searched for before it is reset, marker or not: the marker may
// be missing because it could not be written, and resetting such an invoice unchecked
// could file it twice. The reset itself is guarded (still QUEUED, still without an upload
// index), and an invoice held by an upload of this process (state/uploads.hpp) is never
// touched.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "anaf/client.hpp"
#include "core/platform.hpp"
#include "db/pool/pool.hpp"
#include "state/app.hpp"

namespace tovanel::background {

inline constexpr std::int64_t kQuietSeconds = 600;             // rows changed since are left
inline constexpr std::int64_t kMarkerTimeoutSeconds = 86'400;  // then reset with a warning
inline constexpr std::size_t kMaxCandidates = 60;

// Unix seconds of a message's creation text: its digits read as YYYYMMDDhhmm (12 or more
// digits, the first twelve) or YYYYMMDD (exactly 8), UTC; none otherwise.
std::optional<std::int64_t> parse_spv_timestamp(std::string_view text);
// The ASCII digits of a fiscal code.
std::string extract_cif_digits(std::string_view text);
// The document's own number: the text of the first element named ID directly under the
// root; none when the XML is malformed or has no such element.
std::optional<std::string> document_number(std::string_view xml);

struct UploadLookup {
  enum class Kind { Found, FoundWithoutIndex, NoTrace };
  Kind kind = Kind::NoTrace;
  std::string index;  // Found
  bool complete = false;
};

struct LookupContext {
  const anaf::AnafClient* client = nullptr;
  std::string* token = nullptr;  // replaced in place after a renewal
  db::Pool* pool = nullptr;
  std::mutex* refresh_lock = nullptr;
  CredentialStore* credentials = nullptr;
  std::string company_id;
};

// Lists the last 7 days of "T" and "E" messages and reads the candidates' archives for the
// invoice's number. Never fails: every failure lowers completeness. An error message ("E")
// carries no invoice, so its archive not holding a number leaves completeness as it was.
UploadLookup lookup_upload_in_spv(const LookupContext& context, std::string_view cui,
                                  std::string_view full_number, std::int64_t updated_at);

// Settles one QUEUED invoice now, as the pass would, for a resend the user asked for. The
// caller holds the invoice's UploadHold.
void settle_uncertain_upload(App& app, const std::string& invoice_id);

// One pass over every stale QUEUED invoice. `wait_first`: the start-up pass waits 5 s
// (and does nothing when `stop` is requested meanwhile).
void recover_ambiguous_uploads(App& app, bool wait_first = true, std::stop_token stop = {});

}  // namespace tovanel::background
