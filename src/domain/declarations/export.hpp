#pragma once
// The one write path of every official declaration export. Each export command fills a
// DeclarationExport and hands over the function that reads the books and builds the XML;
// nothing else writes a declaration file or a filing record.
//
//   ExportResult r = domain::export_declaration(pool, kit, {company, DeclKind::D300,
//   "D300",
//       "2026-03", std::nullopt, false, dest, override}, [&](auto& warnings) { return xml(); });
//
// Order, each step only after the one before succeeded:
//   1. the destination passes validate_export_path (its Validation error ends the call);
//   2. the declared months are checked (real months, last not before first) and locked,
//      before the books are read, so no dated write can land while the file is built;
//      these locks are the export's own, with a journal row naming its staged file, its
//      destination and this process, so a start after a crash settles them
//      (db::settle_interrupted_exports);
//   3. `build` reads the books and answers the XML (its error ends the call);
//   4. the validator runs; a missing kit goes on with `dukAvailable` false and a
//      "not validated" warning issue, never as a pass;
//   5. a run that did not pass writes nothing unless `skip_duk_override` is set;
//   6. the file is written whole (a temporary beside it, then renamed over the target; the
//      journal holds the temporary's identity first, so a start after a kill that finds it
//      whole in place records its filing, and otherwise removes the temporary);
//   7. the filing row and the month locks are recorded in one transaction, once the file
//      is in place; a failure there is an error issue in the answer (the file stays
//      written, its months stay locked). Forms without a filing record keep their locks
//      as the declaration's.
// Exports of one company take turns (ExportTurn): a second one waits for the first.
// When nothing is written (blocked, or any error after step 2) the locks this export took
// are given back; locks that were there before stay.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"
#include "domain/declarations/duk.hpp"

namespace tovanel::domain {

struct ExportResult {
  std::string path;  // empty when nothing was written
  bool written = false;
  bool duk_available = false;
  bool duk_passed = false;
  std::vector<ValidationIssue> issues;
};

struct DeclarationExport {
  std::string company_id;
  std::optional<DeclKind> validator_kind;  // none: the declaration has no validator
  std::string kind;                        // the filing's kind text ("D300", "SAFT")
  std::string period;                      // "YYYY-MM", or "YYYY" for a year
  std::optional<std::string> last_period;  // the last month of a longer period
  bool is_rectificative = false;
  std::string dest_path;
  bool skip_duk_override = false;
  // The months locked before the books are read; empty for an annual declaration.
  std::vector<std::string> months;
  // False for the forms that are filed without a filing record (D700, D710).
  bool record_filing = true;
  // Called between the rename and the filing: a test stops the process there.
  std::function<void()> after_rename;
};

// Held for the whole of one company's export, reading of the books included: a second
// export of the company waits for it instead of finding the months locked halfway. The
// same thread may take it again.
class ExportTurn {
 public:
  explicit ExportTurn(const std::string& company_id);
  ~ExportTurn();
  ExportTurn(const ExportTurn&) = delete;
  ExportTurn& operator=(const ExportTurn&) = delete;

 private:
  struct Slot;
  Slot* slot_;
};

// How the validator is found and how long it may run.
struct DukKit {
  std::filesystem::path root;
  std::chrono::milliseconds time_limit = kDukTimeLimit;
};

// The kit of this program (default_duk_root, default time limit).
DukKit installed_duk_kit();

// Reads the books and answers the XML; may add warnings, which follow the validator's
// issues in the answer and never block.
using BuildDeclaration = std::function<std::string(std::vector<ValidationIssue>& warnings)>;

ExportResult export_declaration(db::Pool& pool, const DukKit& kit, const DeclarationExport& request,
                                const BuildDeclaration& build);

// Writes the declaration straight into the staged file beside the destination (for a
// document too large to hold as text); the same steps and answer as export_declaration.
using WriteDeclaration = std::function<void(const std::filesystem::path& staged,
                                            std::vector<ValidationIssue>& warnings)>;

ExportResult export_declaration_file(db::Pool& pool, const DukKit& kit,
                                     const DeclarationExport& request,
                                     const WriteDeclaration& write);

// The error issue of a filing that could not be recorded.
ValidationIssue filing_failed_issue(std::string_view detail);

}  // namespace tovanel::domain
