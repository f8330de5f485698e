#include "decl/export.hpp"

#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "db/decl/filings.hpp"
#include "error/app_error.hpp"
#include "util/export_path.hpp"
#include "util/uuid.hpp"

namespace tovanel::decl {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFilingFailed =
    "Fișierul a fost scris, dar depunerea nu a putut fi înregistrată și lunile declarate pot "
    "să nu fie blocate: {}";
constexpr std::string_view kFilingFailedHint =
    "Verificați lista declarațiilor depuse și blocați manual perioada dacă lipsește.";

void export_write_bytes(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.flush()) throw AppError::other(std::strerror(errno));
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
                   ExportResult& result) {
  result.path = dest.string();
  result.written = true;
  if (!request.record_filing) return;
  try {
    db::decl::record_declaration_filing(pool, request.company_id, request.kind, request.period,
                                        request.last_period, request.is_rectificative, result.path);
  } catch (const AppError& e) {
    result.issues.push_back(filing_failed_issue(e.what()));
  }
}

}  // namespace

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
  const db::decl::ExportLocks locks =
      db::decl::take_declaration_locks(pool, request.company_id, request.kind, request.months);
  ExportResult result;
  fs::path staged = dest;
  staged += ".tmp-" + util::uuid_v7();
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
      db::decl::release_declaration_locks(pool, request.company_id, locks);
      return result;
    }
    std::error_code ec;
    fs::rename(staged, dest, ec);
    if (ec) throw AppError::other(ec.message());
  } catch (...) {
    drop_staged();
    db::decl::release_declaration_locks(pool, request.company_id, locks);
    throw;
  }
  record_filing(pool, request, dest, result);
  return result;
}

}  // namespace tovanel::decl
