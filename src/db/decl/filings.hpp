#pragma once
// Declaration filings and the period locks a declaration export takes.
//
// An export locks its months before it reads the books (take_declaration_locks), so no
// dated write can change them while the file is built and validated; when nothing is
// written it gives back exactly the locks it took (release_declaration_locks), never a
// lock that was there before. A written file is recorded by record_declaration_filing:
// the filing row and the locks of every declared month in one transaction, so either
// both stand or neither does and the caller reports the failure.
//
// Locks carry the source "declaration:" + kind. SQL failures are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db::decl {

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

// The ids of the locks an export inserted itself.
struct ExportLocks {
  std::vector<std::string> lock_ids;
};

// With `staged_file` the locks are an export's own until it settles them: they name the
// file being built, and a start after a crash releases them (release_orphan_export_locks).
ExportLocks take_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                                   const std::vector<std::string>& months,
                                   const std::optional<std::string>& staged_file = std::nullopt);
void release_declaration_locks(Pool& pool, std::string_view company_id, const ExportLocks& locks);
// Makes an export's own locks the declaration's, for a form filed without a record.
void settle_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                              const ExportLocks& locks);
// The locks of exports that never finished (taken before `taken_before`, Unix seconds),
// released, their staged files removed; answers how many.
std::size_t release_orphan_export_locks(Pool& pool, std::int64_t taken_before);

// Inserts the filing row (status EXPORTED) and locks its months, the export's own locks
// `taken` settled as the declaration's, in one transaction.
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

}  // namespace tovanel::db::decl
