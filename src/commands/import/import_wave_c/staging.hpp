#pragma once
// The staged import: an adapter's parsed rows are written as a batch of staging rows,
// resolved against the company's records, previewed, and committed into contacts,
// products, accounts, draft invoices and received invoices.
//
// Staging writes the batch, its rows and their verdicts in one transaction, so a failure
// leaves no half batch. The commit runs in one IMMEDIATE transaction: the verdicts are
// recomputed inside it, rows are created in groups under one savepoint (a group with a
// refused row is undone and run again with a savepoint per row, so the refused row alone
// is rolled back and marked ERROR), and two commits of one batch queue on the lock, so
// the second finds the first one's records. Rows are always read in insertion order, so a
// duplicate pair keeps its roles from one run to the next.
//
// The statements live in db/import/staging; here are the rules of the verdicts, the reading
// of the staged lines and amounts, and the hooks that make each kind's records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/import/staging.hpp"
#include "db/pool/pool.hpp"
#include "util/json.hpp"

namespace tovanel {

// The staged rows and their counts are the staging tables' own records.
using db::StagedAccount;
using db::StagedContact;
using db::StagedInvoice;
using db::StagedInvoiceLine;
using db::StagedProduct;

// What an adapter makes of one source file.
struct ParsedImport {
  std::vector<StagedContact> contacts;
  std::vector<StagedProduct> products;
  std::vector<StagedAccount> accounts;
  std::vector<StagedInvoice> invoices;
  std::vector<std::string> warnings;
};

using db::BatchResolutionCounts;
using db::ResolutionCounts;

struct ImportStageResult {
  std::string batch_id;
  BatchResolutionCounts counts;
  std::vector<std::string> warnings;
};

struct ImportPreview {
  BatchResolutionCounts counts;
  std::vector<util::Json> sample_contacts, sample_products, sample_accounts, sample_invoices;
};

using CommitCounts = db::StagedCommitCounts;

struct ImportCommitResult {
  std::string batch_id;
  CommitCounts contacts, products, accounts, invoices;
  std::vector<std::string> errors;
};

// Trimmed, upper case, a leading RO dropped, leading zeros dropped ("0" when only zeros).
std::string canonical_cui(std::string_view text);
// The ASCII digits of the text read as one number; nullopt without digits or past int64.
std::optional<std::int64_t> digits_to_i64(std::string_view text);

// Writes the batch and its rows and resolves them, all in one transaction; answers the
// batch id. `source` is the upper-case source code.
std::string stage_parsed_import(db::Pool& pool, const std::string& company_id,
                                const std::string& source, const ParsedImport& parsed,
                                const std::optional<util::Json>& column_map);

// Recomputes every row's verdict on the caller's connection (and transaction).
void resolve_import_batch(db::Connection& conn, const std::string& batch_id);
using db::count_staging_resolutions;

ImportPreview preview_import_batch(db::Pool& pool, const std::string& batch_id);
ImportCommitResult commit_import_batch(db::Pool& pool, const std::string& batch_id);

}  // namespace tovanel
