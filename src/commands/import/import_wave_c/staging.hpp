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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/json.hpp"

namespace tovanel::import {

struct StagedContact {
  std::string id;
  std::string source;
  std::string raw_json;
  std::optional<std::string> source_code, contact_type, cui_raw, cui_canonical, legal_name;
  std::optional<bool> vat_payer, is_individual;
  std::optional<std::string> address, city, county, country, email, phone, dedup_key;
};

struct StagedProduct {
  std::string id;
  std::string source;
  std::string raw_json;
  std::optional<std::string> source_code, name, unit, unit_price, vat_rate, vat_category, code,
      barcode, stock_qty;
  std::optional<bool> is_service;
  std::optional<std::string> dedup_key;
};

struct StagedAccount {
  std::string id;
  std::string source;
  std::string raw_json;
  std::optional<std::string> account_code, synthetic_code, analytic_suffix, account_name;
  std::optional<std::int32_t> account_class;
  std::optional<std::string> dedup_key;
};

struct StagedInvoiceLine {
  std::string id;
  std::int32_t position = 0;
  std::optional<std::string> name, description, product_code, quantity, unit, unit_price, vat_rate,
      vat_category, subtotal_amount, vat_amount, total_amount, account_code, warehouse;
};

struct StagedInvoice {
  std::string id;
  std::string source;
  std::string raw_json;
  std::string direction;  // ISSUED or RECEIVED
  std::vector<StagedInvoiceLine> lines;
  std::optional<std::string> external_id, partner_cui_canonical, partner_name, series, number,
      full_number, issue_date, due_date, currency;
  std::optional<double> exchange_rate;
  std::optional<bool> reverse_charge, cash_vat;
  std::optional<std::string> subtotal_amount, vat_amount, total_amount, dedup_key;
};

// What an adapter makes of one source file.
struct ParsedImport {
  std::vector<StagedContact> contacts;
  std::vector<StagedProduct> products;
  std::vector<StagedAccount> accounts;
  std::vector<StagedInvoice> invoices;
  std::vector<std::string> warnings;
};

struct ResolutionCounts {
  std::uint32_t new_rows = 0;
  std::uint32_t matched = 0;
  std::uint32_t dup_in_batch = 0;
  std::uint32_t review = 0;
  std::uint32_t error = 0;
};

struct BatchResolutionCounts {
  ResolutionCounts contacts, products, accounts, invoices;
};

struct ImportStageResult {
  std::string batch_id;
  BatchResolutionCounts counts;
  std::vector<std::string> warnings;
};

struct ImportPreview {
  BatchResolutionCounts counts;
  std::vector<util::Json> sample_contacts, sample_products, sample_accounts, sample_invoices;
};

struct CommitCounts {
  std::uint32_t created = 0;
  std::uint32_t matched = 0;
  std::uint32_t skipped = 0;
  std::uint32_t errors = 0;
};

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
BatchResolutionCounts count_staging_resolutions(db::Connection& conn, const std::string& batch_id);

ImportPreview preview_import_batch(db::Pool& pool, const std::string& batch_id);
ImportCommitResult commit_import_batch(db::Pool& pool, const std::string& batch_id);

}  // namespace tovanel::import
