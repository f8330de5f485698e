#include "domain/declarations/export.hpp"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "db/declarations/filings.hpp"
#include "error/app_error.hpp"
#include "util/export_path.hpp"
#include "util/private_file.hpp"
#include "util/uuid.hpp"

namespace tovanel::domain {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFilingFailed =
    "Fișierul a fost scris, dar depunerea nu a putut fi înregistrată și lunile declarate pot "
    "să nu fie blocate: {}";
constexpr std::string_view kFilingFailedHint =
    "Verificați lista declarațiilor depuse și blocați manual perioada dacă lipsește.";

void export_write_bytes(const fs::path& file, const std::string& text) {
  try {
    util::write_new_file(file, text);
  } catch (const AppError& e) {
    throw AppError::other(e.text());
  }
}

// The validator's verdict and the warnings into the answer; false when the run blocks
// the write.
bool settle_outcome(ExportResult& result, const DeclarationExport& request, DukOutcome& outcome,
                    const std::vector<ValidationIssue>& warnings) {
  result.duk_available = outcome.available;
  result.duk_passed = outcome.passed;
  result.issues = std::move(outcome.issues);
  if (request.validator_kind && !outcome.available)
    result.issues.push_back(duk_not_validated_issue());
  result.issues.insert(result.issues.end(), warnings.begin(), warnings.end());
  return !(outcome.available && !outcome.passed && !request.skip_duk_override);
}

// The filing row and its month locks; a failure is an error issue, the file stays.
void record_filing(db::Pool& pool, const DeclarationExport& request, const fs::path& dest,
                   const db::ExportLocks& locks, ExportResult& result) {
  result.path = dest.string();
  result.written = true;
  try {
    if (!request.record_filing) {
      db::settle_declaration_locks(pool, request.company_id, request.kind, locks);
      return;
    }
    db::record_declaration_filing(pool, request.company_id, request.kind, request.period,
                                  request.last_period, request.is_rectificative, result.path,
                                  locks);
  } catch (const AppError& e) {
    result.issues.push_back(filing_failed_issue(e.what()));
    // The file is declared: the months it locked before reading stay locked.
    try {
      db::settle_declaration_locks(pool, request.company_id, request.kind, locks);
    } catch (const AppError&) {
      // Still the export's own: the next start releases them.
    }
  }
}

}  // namespace

struct ExportTurn::Slot {
  std::recursive_mutex mutex;
};

ExportTurn::ExportTurn(const std::string& company_id) {
  static std::mutex slots_mutex;
  static std::map<std::string, std::unique_ptr<Slot>> slots;
  {
    std::lock_guard lock(slots_mutex);
    auto& slot = slots[company_id];
    if (!slot) slot = std::make_unique<Slot>();
    slot_ = slot.get();
  }
  slot_->mutex.lock();
}

ExportTurn::~ExportTurn() { slot_->mutex.unlock(); }

DukKit installed_duk_kit() { return {default_duk_root(), kDukTimeLimit}; }

ValidationIssue filing_failed_issue(std::string_view detail) {
  return {"error", "FILING", fmt::format(kFilingFailed, detail), std::string(kFilingFailedHint)};
}

ExportResult export_declaration(db::Pool& pool, const DukKit& kit, const DeclarationExport& request,
                                const BuildDeclaration& build) {
  return export_declaration_file(
      pool, kit, request, [&](const fs::path& staged, std::vector<ValidationIssue>& warnings) {
        export_write_bytes(staged, build(warnings));
      });
}

ExportResult export_declaration_file(db::Pool& pool, const DukKit& kit,
                                     const DeclarationExport& request,
                                     const WriteDeclaration& write) {
  const fs::path dest = util::validate_export_path(request.dest_path);
  const ExportTurn turn(request.company_id);
  fs::path staged = dest;
  staged += ".tmp-" + util::uuid_v7();
  // A form with no filing and no month to lock (D700, D710) has nothing to settle at start.
  std::optional<db::ExportJournal> journal;
  if (request.record_filing || !request.months.empty())
    journal = db::ExportJournal{staged.string(),          dest.string(),
                                request.period,           request.last_period,
                                request.is_rectificative, request.record_filing};
  const db::ExportLocks locks =
      db::take_declaration_locks(pool, request.company_id, request.kind, request.months, journal);
  ExportResult result;
  // Let go of after the filing, which would otherwise wait for its blocks to be freed.
  util::ReplacedFile replaced;
  const auto drop_staged = [&] {
    std::error_code ignored;
    fs::remove(staged, ignored);
  };
  try {
    std::vector<ValidationIssue> warnings;
    write(staged, warnings);
    DukOutcome outcome;
    if (request.validator_kind)
      outcome = run_duk_validation_file(kit.root, *request.validator_kind, staged, kit.time_limit);
    if (!settle_outcome(result, request, outcome, warnings)) {
      drop_staged();
      db::release_declaration_locks(pool, request.company_id, locks);
      return result;
    }
    db::mark_export_renaming(pool, locks, staged.string());
    try {
      replaced = util::replace_file(staged, dest);
    } catch (const AppError& e) {
      throw AppError::other(e.text());
    }
  } catch (...) {
    drop_staged();
    db::release_declaration_locks(pool, request.company_id, locks);
    throw;
  }
  if (request.after_rename) request.after_rename();
  record_filing(pool, request, dest, locks, result);
  return result;
}

}  // namespace tovanel::domain
