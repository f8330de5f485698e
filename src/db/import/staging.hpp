#pragma once
// The staging tables of the import of other programs: a batch, its staged rows and their
// verdicts, the company's records a verdict is looked up in, and the one commit path that
// turns NEW staged rows of any kind into records, driven by that kind's table of columns.
//
// Every statement is a fixed text with bound values; table and column names come only from
// the constants below, never from a source file.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "db/invoices/lines.hpp"
#include "db/pool/pool.hpp"
#include "util/json.hpp"

namespace tovanel::db {

// ---- the rows an adapter stages ---------------------------------------------------------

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

// ---- verdicts ---------------------------------------------------------------------------

// The columns the resolution owns of one staged row. Staging writes them with the row; a
// later run writes back only the rows whose verdict changed, so a commit of a batch that
// nothing touched since staging rewrites none of them.
struct StagingVerdict {
  std::optional<std::string> key, matched, error;
  std::string resolution = "NEW";
  // Invoices: the partner contact or the staged partner found for the row.
  std::optional<std::string> partner_matched, partner_staging;
  bool operator==(const StagingVerdict&) const = default;
};

// What the resolution reads of each staged row, with the verdict it had and the one it gets.
struct ContactToResolve {
  std::string id;
  std::optional<std::string> cui;  // the staged canonical code
  StagingVerdict stored, verdict;
};
struct ProductToResolve {
  std::string id;
  std::optional<std::string> barcode, code, name, unit;
  StagingVerdict stored, verdict;
};
struct AccountToResolve {
  std::string id;
  std::string code;
  bool analytic = false;
  StagingVerdict stored, verdict;
};
struct InvoiceToResolve {
  std::string id, direction;
  std::optional<std::string> external_id, partner_cui, series, number, issue_date;
  std::string raw_json;
  StagingVerdict stored, verdict;
};
struct BatchToResolve {
  std::vector<ContactToResolve> contacts;
  std::vector<ProductToResolve> products;
  std::vector<AccountToResolve> accounts;
  std::vector<InvoiceToResolve> invoices;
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

// ---- the batch and its staged rows ------------------------------------------------------

// A new PARSED batch of `source` (the upper-case source code); answers its id.
std::string insert_import_batch(Connection& conn, const std::string& company_id,
                                const std::string& source);
void set_import_column_map(Connection& conn, const std::string& batch_id,
                           const std::string& column_map_json);
std::optional<std::string> import_batch_company(Connection& conn, const std::string& batch_id);
void finish_import_batch(Connection& conn, const std::string& batch_id,
                         const std::string& counts_json);

struct StagedBatchRows {
  const std::vector<StagedContact>& contacts;
  const std::vector<StagedProduct>& products;
  const std::vector<StagedAccount>& accounts;
  const std::vector<StagedInvoice>& invoices;
};

// Writes the rows, each with its verdict (`verdicts` holds them in the same order), and the
// invoices' lines after all invoices.
void insert_staged_rows(Connection& conn, const std::string& batch_id, const StagedBatchRows& rows,
                        const BatchToResolve& verdicts);

// The batch's rows with their stored verdicts, each kind in insertion order.
BatchToResolve read_rows_to_resolve(Connection& conn, const std::string& batch_id);
void write_changed_verdicts(Connection& conn, const BatchToResolve& batch);

BatchResolutionCounts count_staging_resolutions(Connection& conn, const std::string& batch_id);

// The first ten rows of each kind, each an object of the preview's columns.
struct StagingSamples {
  std::vector<util::Json> contacts, products, accounts, invoices;
};
StagingSamples staging_samples(Connection& conn, const std::string& batch_id);

// ---- the company's records a verdict is looked up in ------------------------------------

// The company's stored fiscal code; NotFound for an unknown company.
std::string company_cui_text(Connection& conn, const std::string& company_id);
// The company's contacts that have a code: (id, code), in the order they were stored.
std::vector<std::pair<std::string, std::string>> contacts_with_cui(Connection& conn,
                                                                   const std::string& company_id);

enum class ProductKey { Barcode, Code, NameUnit };
// `unit` counts for NameUnit only.
std::optional<std::string> find_product_id(Connection& conn, const std::string& company_id,
                                           ProductKey by, const std::string& key,
                                           const std::string& unit = {});
std::optional<std::string> find_account_id(Connection& conn, const std::string& company_id,
                                           const std::string& account_code);
std::optional<std::string> find_issued_id(Connection& conn, const std::string& company_id,
                                          const std::string& series, std::int64_t number);
std::optional<std::string> find_received_by_download_id(Connection& conn,
                                                        const std::string& company_id,
                                                        const std::string& download_id);

// Which series a received invoice of a number must have: any, the given one, or none.
enum class SeriesMatch { Any, Same, Empty };
// A received invoice of `number` whose issuer's code, trimmed, equals one of `issuer_codes`
// (letter case ignored).
std::optional<std::string> find_received_by_number(Connection& conn, const std::string& company_id,
                                                   const std::string& number,
                                                   const std::array<std::string, 3>& issuer_codes,
                                                   SeriesMatch series_match,
                                                   const std::string& series = {});

// ---- what the commit of invoices reads besides their rows -------------------------------

struct ProductVat {
  std::optional<std::string> rate, category;
};
// The batch's staged products' VAT by their trimmed code, the first of each code.
std::unordered_map<std::string, ProductVat> staged_product_vat(Connection& conn,
                                                               const std::string& batch_id);

struct StagedLine {
  std::int64_t position = 0;
  std::optional<std::string> name, quantity, unit, unit_price, vat_rate, vat_category, product_code;
};
using StagedLinesByInvoice = std::unordered_map<std::string, std::vector<StagedLine>>;
// The lines of the batch's NEW invoices, each invoice's in their order: read at once rather
// than by a query per invoice.
StagedLinesByInvoice staged_lines_to_commit(Connection& conn, const std::string& batch_id);

// The record the commit made of a staged contact; nullopt while it has none.
std::optional<std::string> staged_contact_record(Connection& conn, const std::string& staging_id);
// A contact of the company without a code, by its exact name.
std::optional<std::string> nameless_contact_id(Connection& conn, const std::string& company_id,
                                               const std::string& legal_name);
// The contact's code; "" when it has none or is unknown.
std::string contact_cui(Connection& conn, const std::string& contact_id);

// A draft issued invoice made from a staged one, with its lines and its CREATED event.
struct ImportedIssued {
  std::string company_id, contact_id, series;
  std::int64_t number = 0;
  std::string full_number, issue_date, due_date, currency;
  std::optional<double> exchange_rate;
  std::string event_text;
};
// Answers the new invoice's id.
std::string insert_imported_issued(Connection& conn, const ImportedIssued& invoice,
                                   const std::vector<ExactLineInput>& lines,
                                   const InvoiceTotals& totals);

struct ImportedReceived {
  std::string company_id, download_id, issuer_cui, issuer_name;
  std::optional<std::string> series, number;
  std::string total;
  std::optional<std::string> net, vat;
  std::string currency;
  std::optional<double> exchange_rate;
  std::string issue_date, xml_path;
};
// Answers the new received invoice's id; the store's refusal of a taken download id is thrown.
std::string insert_imported_received(Connection& conn, const ImportedReceived& invoice);

// ---- the commit path, one for every kind ------------------------------------------------

struct StagedColumn {
  enum class Type { Text, Integer, Real };
  const char* name;
  Type type = Type::Text;
};

// One kind of staged row as the commit sees it. The table is our own constant.
struct StagedKind {
  const char* table;                      // the staging table
  const char* label;                      // the kind in the list of errors
  std::span<const StagedColumn> columns;  // read besides the id, the verdict and the rowid
  const char* required;       // the column a NEW row is refused without (blank), or nullptr
  const char* required_text;  // the refusal stored then
};

extern const StagedKind kStagedAccounts;
extern const StagedKind kStagedContacts;
extern const StagedKind kStagedProducts;
extern const StagedKind kStagedInvoices;

// One staged row with its kind's columns, read by name (a name outside the kind's table is
// a fault of the caller, thrown).
class StagedRow {
 public:
  using Value = std::variant<std::monostate, std::string, std::int64_t, double>;
  StagedRow(const StagedKind& kind, std::string id, std::string resolution, std::int64_t rowid,
            std::vector<Value> values);

  const std::string& id() const { return id_; }
  const std::string& resolution() const { return resolution_; }
  std::optional<std::string> text(std::string_view column) const;
  std::optional<std::int64_t> integer(std::string_view column) const;
  std::optional<bool> flag(std::string_view column) const;  // an integer read as 0 or not
  std::optional<double> real(std::string_view column) const;
  std::int64_t rowid() const { return rowid_; }

 private:
  const Value& value(std::string_view column) const;
  const StagedKind* kind_;
  std::string id_, resolution_;
  std::int64_t rowid_ = 0;
  std::vector<Value> values_;
};

struct StagedCommitCounts {
  std::uint32_t created = 0;
  std::uint32_t matched = 0;
  std::uint32_t skipped = 0;
  std::uint32_t errors = 0;
};

// What a row's creation made: a new record, or one that was already there.
struct StagedRecord {
  std::string id;
  bool created = true;
};
// A row refused by the import's own rule: `stored` goes into the row, `listed` (when given)
// into the list of errors.
struct StagedRefusal {
  std::string stored;
  std::optional<std::string> listed;
};
// Makes the record of a NEW row; throws StagedRefusal or AppError to refuse it.
using StagedCreate = std::function<StagedRecord(const StagedRow&)>;

// Commits the batch's rows of `kind`, in insertion order, inside the caller's transaction:
// MATCH rows count as matched, rows neither NEW nor MATCH as skipped, a NEW row without the
// kind's required column is marked ERROR, any other NEW row is made by `create` and its
// record written into it. Rows run in groups under one savepoint; a group with a refused row is
// undone (with what it added to `counts` and `errors`) and run again with a savepoint per row, so
// the refused row alone is rolled back, marked ERROR and listed as "<label> staging <id>: <text>".
void commit_staged_kind(Connection& conn, const StagedKind& kind, const std::string& batch_id,
                        StagedCommitCounts& counts, std::vector<std::string>& errors,
                        const StagedCreate& create);

}  // namespace tovanel::db
