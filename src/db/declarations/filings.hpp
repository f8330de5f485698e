#pragma once
// Declaration filings and the period locks a declaration export takes.
//
// An export locks its months before it reads the books (take_declaration_locks), so no
// dated write can change them while the file is built and validated; when nothing is
// written it gives back exactly the locks it took (release_declaration_locks), never a
// lock that was there before. A written file is recorded by record_declaration_filing:
// the filing row and the locks of every declared month in one transaction, so either
// both stand or neither does and the caller reports the failure. From its locks to its
// filing an export has a journal row (declaration_exports) naming its staged file, its
// destination and its process, by which a later start settles it.
//
// Locks carry the source "declaration:" + kind ("declaration-pending:" + kind while the
// export runs); what they freeze follows the kind (db/period_locks.hpp). SQL failures are
// Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct DeclarationFiling {
  std::string id;
  std::string company_id;
  std::string kind;
  std::string period;
  bool is_rectificative = false;
  std::optional<std::string> file_path;
  std::string anaf_status;
  std::int64_t filed_at = 0;
};

// Every month from the month of `first` to that of `last` (texts starting YYYY-MM),
// both included. A bound that is no real month, and a last month before the first, are
// refused (Validation).
std::vector<std::string> declared_months(std::string_view first, std::string_view last);

// The months a filing of `period` (YYYY-MM, or YYYY for an annual declaration) through
// `last_period` locks: none for a year or a text that is no real month.
std::vector<std::string> filing_months(std::string_view period,
                                       const std::optional<std::string>& last_period);

// What an export records before it locks its months, so a start after a crash can finish
// it (a file found whole at the destination gets its filing) or undo it.
struct ExportJournal {
  std::string staged_path;  // the file being built, beside the destination
  std::string dest_path;
  std::string period;
  std::optional<std::string> last_period;
  bool is_rectificative = false;
  bool record_filing = true;
};

// The locks an export inserted itself, and its journal row (empty without a journal).
struct ExportLocks {
  std::string export_id;
  std::vector<std::string> lock_ids;
};

// With a `journal` the locks are an export's own until it settles them: they name its
// journal row, written in the same transaction, and carry this process's start token. An
// interrupted export of the company by a process no longer running is settled first
// (settle_interrupted_exports), so its pending locks are taken over, not kept or used.
ExportLocks take_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                                   const std::vector<std::string>& months,
                                   const std::optional<ExportJournal>& journal = std::nullopt);
// Gives back the export's own locks and ends its journal.
void release_declaration_locks(Pool& pool, std::string_view company_id, const ExportLocks& locks);
// Makes an export's own locks the declaration's and ends its journal, for a form filed
// without a record.
void settle_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                              const ExportLocks& locks);
// Records the identity of the staged file right before it is renamed to the destination.
void mark_export_renaming(Pool& pool, const ExportLocks& locks, const std::string& staged_path);

// The token of this process, which its exports' journal rows and pending locks carry.
std::string export_process_token();

// Settles the exports (of one company, or of all) that a process other than this one left
// unfinished: a file renamed whole to its destination gets its filing and the locks stay
// the declaration's; otherwise the staged file is removed and the locks given back. Pending
// locks with no export of this process behind them are given back too. Answers how many
// exports and stray locks were settled.
std::size_t settle_interrupted_exports(Pool& pool,
                                       const std::optional<std::string>& company_id = std::nullopt);

// Inserts the filing row (status EXPORTED) and locks its months, the export's own locks
// `taken` settled as the declaration's and its journal ended, in one transaction.
// A failure is logged, rolled back whole and thrown to the caller. Answers the new id.
std::string record_declaration_filing(Pool& pool, std::string_view company_id,
                                      std::string_view kind, std::string_view period,
                                      const std::optional<std::string>& last_period,
                                      bool is_rectificative,
                                      const std::optional<std::string>& file_path,
                                      const ExportLocks& taken = {});

// Newest first.
std::vector<DeclarationFiling> list_declaration_filings(Pool& pool, std::string_view company_id);
// False when no row of the company has the id.
bool set_declaration_filing_status(Pool& pool, std::string_view id, std::string_view company_id,
                                   std::string_view status);
void delete_declaration_filing(Pool& pool, std::string_view id, std::string_view company_id);

}  // namespace tovanel::db
