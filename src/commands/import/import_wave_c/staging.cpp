#include "commands/import/import_wave_c/staging.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <type_traits>
#include <unordered_map>

#include <fmt/format.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/lines.hpp"
#include "db/partners/accounts.hpp"
#include "db/partners/contacts.hpp"
#include "db/partners/products.hpp"
#include "error/app_error.hpp"
#include "ubl/received_reader.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::import {
namespace {

using util::Decimal;
using util::RoundingMode;

// ---- statements -----------------------------------------------------------------------

constexpr const char* kInsertBatch =
    "INSERT INTO import_batch (id, company_id, source, source_label, status, created_at) "
    "VALUES (?1, ?2, ?3, ?4, 'PARSED', ?5)";
constexpr const char* kSetColumnMap = "UPDATE import_batch SET column_map = ?1 WHERE id = ?2";
// The heads of the staged rows' inserts, each followed by its rows' values.
constexpr const char* kInsertContact =
    "INSERT INTO import_staging_contact (id, batch_id, source, raw_json, source_code, "
    "contact_type, cui_raw, cui_canonical, legal_name, vat_payer, is_individual, address, city, "
    "county, country, email, phone, dedup_key, matched_id, resolution, error) VALUES ";
constexpr const char* kInsertProduct =
    "INSERT INTO import_staging_product (id, batch_id, source, raw_json, source_code, name, unit, "
    "unit_price, vat_rate, vat_category, code, barcode, stock_qty, is_service, dedup_key, "
    "matched_id, resolution, error) VALUES ";
constexpr const char* kInsertAccount =
    "INSERT INTO import_staging_account (id, batch_id, source, raw_json, account_code, "
    "synthetic_code, analytic_suffix, account_name, account_class, dedup_key, matched_id, "
    "resolution, error) VALUES ";
constexpr const char* kStagingInsertInvoice =
    "INSERT INTO import_staging_invoice (id, batch_id, source, raw_json, direction, external_id, "
    "partner_cui_canonical, partner_name, series, number, full_number, issue_date, due_date, "
    "currency, exchange_rate, reverse_charge, cash_vat, subtotal_amount, vat_amount, "
    "total_amount, dedup_key, matched_id, resolution, error, partner_matched_id, "
    "partner_staging_id) VALUES ";
constexpr const char* kStagingInsertLine =
    "INSERT INTO import_staging_invoice_line (id, invoice_staging_id, position, name, "
    "description, product_code, quantity, unit, unit_price, vat_rate, vat_category, "
    "subtotal_amount, vat_amount, total_amount, account_code, warehouse) VALUES ";

constexpr const char* kBatchCompany = "SELECT company_id FROM import_batch WHERE id = ?1";
constexpr const char* kStagingCompanyCui = "SELECT cui FROM companies WHERE id = ?1";

// Insertion order: a duplicate group is met in the same order at every run.
constexpr const char* kResolveContacts =
    "SELECT id, cui_canonical, dedup_key, matched_id, resolution, error FROM "
    "import_staging_contact WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kResolveProducts =
    "SELECT id, barcode, code, name, unit, dedup_key, matched_id, resolution, error FROM "
    "import_staging_product WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kResolveAccounts =
    "SELECT id, account_code, analytic_suffix, dedup_key, matched_id, resolution, error FROM "
    "import_staging_account WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kResolveInvoices =
    "SELECT id, direction, external_id, partner_cui_canonical, series, number, issue_date, "
    "raw_json, dedup_key, matched_id, resolution, error, partner_matched_id, partner_staging_id "
    "FROM import_staging_invoice WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kInvoiceVerdict =
    "UPDATE import_staging_invoice SET dedup_key = ?2, matched_id = ?3, resolution = ?4, error = "
    "?5, partner_matched_id = ?6, partner_staging_id = ?7 WHERE id = ?1";
constexpr const char* kContactsWithCui =
    "SELECT id, cui FROM contacts WHERE company_id = ?1 AND cui IS NOT NULL ORDER BY rowid";
constexpr const char* kProductByBarcode =
    "SELECT id FROM products WHERE company_id = ?1 AND barcode = ?2 LIMIT 1";
constexpr const char* kProductByCode =
    "SELECT id FROM products WHERE company_id = ?1 AND code = ?2 LIMIT 1";
constexpr const char* kProductByNameUnit =
    "SELECT id FROM products WHERE company_id = ?1 AND name = ?2 AND unit = ?3 LIMIT 1";
constexpr const char* kAccountByCode =
    "SELECT id FROM chart_of_accounts WHERE company_id = ?1 AND account_code = ?2 LIMIT 1";
constexpr const char* kReceivedByDownloadId =
    "SELECT id FROM received_invoices WHERE company_id = ?1 AND anaf_download_id = ?2 LIMIT 1";
constexpr const char* kReceivedAny =
    "SELECT id FROM received_invoices WHERE company_id = ?1 AND number = ?2 AND "
    "TRIM(UPPER(COALESCE(issuer_cui,''))) IN (UPPER(?3), UPPER(?4), UPPER(?5)) LIMIT 1";
constexpr const char* kReceivedSame =
    "SELECT id FROM received_invoices WHERE company_id = ?1 AND number = ?2 AND "
    "TRIM(UPPER(COALESCE(issuer_cui,''))) IN (UPPER(?3), UPPER(?4), UPPER(?5)) AND "
    "TRIM(COALESCE(series,'')) = ?6 LIMIT 1";
constexpr const char* kReceivedEmpty =
    "SELECT id FROM received_invoices WHERE company_id = ?1 AND number = ?2 AND "
    "TRIM(UPPER(COALESCE(issuer_cui,''))) IN (UPPER(?3), UPPER(?4), UPPER(?5)) AND "
    "TRIM(COALESCE(series,'')) = '' LIMIT 1";
constexpr const char* kIssuedBySeriesNumber =
    "SELECT id FROM invoices WHERE company_id = ?1 AND series = ?2 AND number = ?3 LIMIT 1";

constexpr const char* kPreviewContacts =
    "SELECT id, resolution, legal_name, cui_canonical, error FROM import_staging_contact WHERE "
    "batch_id = ?1 ORDER BY rowid LIMIT 10";
constexpr const char* kPreviewProducts =
    "SELECT id, resolution, name, code, barcode, error FROM import_staging_product WHERE "
    "batch_id = ?1 ORDER BY rowid LIMIT 10";
constexpr const char* kPreviewAccounts =
    "SELECT id, resolution, account_code, account_name, error FROM import_staging_account WHERE "
    "batch_id = ?1 ORDER BY rowid LIMIT 10";
constexpr const char* kPreviewInvoices =
    "SELECT id, resolution, direction, series, issue_date, total_amount, error FROM "
    "import_staging_invoice WHERE batch_id = ?1 ORDER BY rowid LIMIT 10";

constexpr const char* kCommitAccounts =
    "SELECT id, resolution, account_code, account_name, account_class FROM "
    "import_staging_account WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kCommitContacts =
    "SELECT id, resolution, contact_type, cui_canonical, legal_name, country, vat_payer, "
    "is_individual, address, city, county, email, phone FROM import_staging_contact WHERE "
    "batch_id = ?1 ORDER BY rowid";
constexpr const char* kCommitProducts =
    "SELECT id, resolution, name, unit, unit_price, vat_rate, vat_category, code, barcode, "
    "stock_qty, is_service FROM import_staging_product WHERE batch_id = ?1 ORDER BY rowid";
constexpr const char* kCommitInvoices =
    "SELECT id, resolution, direction, partner_matched_id, partner_staging_id, partner_name, "
    "series, issue_date, exchange_rate, currency, total_amount, vat_amount, subtotal_amount, "
    "due_date, number, full_number, raw_json, partner_cui_canonical, rowid FROM "
    "import_staging_invoice WHERE batch_id = ?1 ORDER BY rowid";
// By the row's own number, read beside it: spares a search of the text key per invoice.
constexpr const char* kInvoiceRecordOfRow =
    "UPDATE import_staging_invoice SET matched_id = ?2 WHERE rowid = ?1";
constexpr const char* kStagedLines =
    "SELECT l.invoice_staging_id, l.position, l.name, l.quantity, l.unit, l.unit_price, "
    "l.vat_rate, l.vat_category, l.product_code FROM import_staging_invoice i JOIN "
    "import_staging_invoice_line l ON l.invoice_staging_id = i.id WHERE i.batch_id = ?1 AND "
    "i.resolution = 'NEW'";
constexpr const char* kStagedProductVat =
    "SELECT code, vat_rate, vat_category FROM import_staging_product WHERE batch_id = ?1 ORDER "
    "BY rowid";
constexpr const char* kStagedPartnerMatched =
    "SELECT matched_id FROM import_staging_contact WHERE id = ?1";
constexpr const char* kUnknownPartnerContact =
    "SELECT id FROM contacts WHERE company_id = ?1 AND (cui IS NULL OR cui = '') AND "
    "legal_name = ?2 LIMIT 1";
constexpr const char* kContactCui = "SELECT cui FROM contacts WHERE id = ?1 LIMIT 1";
constexpr const char* kInsertIssued =
    "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, "
    "due_date, currency, exchange_rate, subtotal_amount, vat_amount, total_amount, status, notes, "
    "payment_means_code, created_at, updated_at, storno_of_invoice_id) VALUES (?1, ?2, ?3, ?4, "
    "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'DRAFT', NULL, '30', ?14, ?14, NULL)";
constexpr const char* kInsertIssuedLine =
    "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
    "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
    "cpv_code, art331_code, revenue_kind) VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?7, ?8, ?9, "
    "?10, ?11, ?12, NULL, NULL, 'goods')";
constexpr const char* kInsertIssuedEvent =
    "INSERT INTO invoice_events (id, invoice_id, event_type, message, created_at) VALUES (?1, "
    "?2, 'CREATED', ?3, ?4)";
constexpr const char* kInsertReceived =
    "INSERT INTO received_invoices (id, company_id, anaf_download_id, anaf_index, issuer_cui, "
    "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, exchange_rate, "
    "issue_date, xml_path, status, intra_eu_kind, downloaded_at, created_at) VALUES (?1, ?2, ?3, "
    "NULL, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'NEW', 'goods', ?15, ?15)";
constexpr const char* kFinishBatch =
    "UPDATE import_batch SET status = 'COMMITTED', committed_at = ?2, counts_json = ?3 WHERE "
    "id = ?1";

// ---- texts ----------------------------------------------------------------------------

constexpr const char* kStagingBadCui = "CUI fails mod-11 validation";
constexpr const char* kOwnCui = "CUI matches company's own CUI (self-invoicing)";
constexpr const char* kNoProductKey = "No barcode, code, or name available for dedup";
constexpr const char* kNoAccountCode = "account_code is empty";
constexpr const char* kAnalytic =
    "Analytic suffix account not in standard chart — manual review required";
constexpr const char* kAccountCodeRequired = "account_code is required";
constexpr const char* kLegalNameRequired = "legal_name is required";
constexpr const char* kStagingNameRequired = "name is required";
constexpr const char* kUnknownPartner = "(partener necunoscut)";
constexpr const char* kPartnerNameRequired = "partner_name is required when no contact is resolved";
constexpr const char* kStagingNoValidLines = "no valid lines to import";
constexpr const char* kStagingBadNumber =
    "număr factură lipsă sau nenumeric — nu poate fi importată ca factură emisă";
constexpr const char* kMissingDate = "dată de emitere lipsă — factura nu poate fi importată";
constexpr const char* kStagingBadDate =
    "dată invalidă '{}' (format așteptat AAAA-LL-ZZ, o zi din calendar) — factura nu poate fi "
    "importată";
constexpr const char* kUnknownVat = "cotă TVA necunoscută — verificați linia \"{}\"";
constexpr const char* kImportedDraft = "Factură importată ca ciornă";
constexpr const char* kReceivedTaken = "Factură primită importată deja (anaf_download_id = {})";

constexpr const char* kContactTable = "import_staging_contact";
constexpr const char* kProductTable = "import_staging_product";
constexpr const char* kAccountTable = "import_staging_account";
constexpr const char* kInvoiceTable = "import_staging_invoice";

// ---- helpers --------------------------------------------------------------------------

bool staging_blank(const std::optional<std::string>& text) {
  return !text || util::trim(*text).empty();
}

std::optional<std::string> query_id(db::Connection& conn, const char* sql,
                                    std::initializer_list<std::string> params) {
  auto st = conn.cached(sql);
  int i = 0;
  for (const auto& p : params) st.bind(++i, p);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

std::optional<int> bool_column(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? 1 : 0;
}

enum class RowUpdate { Resolution, Error, Matched };

// The per-row updates of the staging tables, as fixed texts so that each is compiled once
// per connection however many rows a batch holds.
const std::string& row_sql(const char* table, RowUpdate kind) {
  static const auto texts = [] {
    std::map<std::pair<std::string, RowUpdate>, std::string> out;
    for (const char* t : {kContactTable, kProductTable, kAccountTable, kInvoiceTable}) {
      out[{t, RowUpdate::Resolution}] = fmt::format(
          "UPDATE {} SET dedup_key = ?2, matched_id = ?3, resolution = ?4, error = ?5 WHERE id "
          "= ?1",
          t);
      out[{t, RowUpdate::Error}] =
          fmt::format("UPDATE {} SET resolution = 'ERROR', error = ?2 WHERE id = ?1", t);
      out[{t, RowUpdate::Matched}] = fmt::format("UPDATE {} SET matched_id = ?2 WHERE id = ?1", t);
    }
    return out;
  }();
  return texts.at({table, kind});
}

void mark_staging_error(db::Connection& conn, const char* table, const std::string& id,
                        const std::string& message) {
  auto st = conn.cached(row_sql(table, RowUpdate::Error));
  st.bind(1, id).bind(2, message);
  st.exec();
}

void set_staging_matched_id(db::Connection& conn, const char* table, const std::string& id,
                            const std::string& record) {
  auto st = conn.cached(row_sql(table, RowUpdate::Matched));
  st.bind(1, id).bind(2, record);
  st.exec();
}

bool valid_cui(const std::string& c) {
  try {
    db::validate_company_cui(c);
    return c.size() >= 2 &&
           std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  } catch (const AppError&) {
    return false;
  }
}

std::string company_canonical_cui(db::Connection& conn, const std::string& company_id) {
  auto st = conn.prepare(kStagingCompanyCui);
  st.bind(1, company_id);
  if (!st.step()) throw AppError::not_found();
  return canonical_cui(st.text(0));
}

// The company's contacts by canonical code, the first stored one for each. Read once per
// run: the run holds the write lock, so nothing changes them meanwhile.
using ContactsByCui = std::unordered_map<std::string, std::string>;

ContactsByCui contacts_by_cui(db::Connection& conn, const std::string& company_id) {
  ContactsByCui out;
  auto st = conn.prepare(kContactsWithCui);
  st.bind(1, company_id);
  while (st.step()) out.emplace(canonical_cui(st.text(1)), st.text(0));
  return out;
}

std::optional<std::string> contact_by_canonical(const ContactsByCui& contacts,
                                                const std::string& cui) {
  const auto it = contacts.find(cui);
  if (it == contacts.end()) return std::nullopt;
  return it->second;
}

std::string download_digest(const std::string& raw_json) {
  return util::to_hex(util::sha256(raw_json));
}

// One row's work (or one group's) inside the commit transaction: undone alone when it fails.
class StagingRowSavepoint {
 public:
  explicit StagingRowSavepoint(db::Connection& conn) : conn_(conn) { run(kSavepoint); }
  ~StagingRowSavepoint() {
    if (!done_) {
      try {
        run(kRollback);
        run(kRelease);
      } catch (...) {
      }
    }
  }
  void release() {
    run(kRelease);
    done_ = true;
  }
  void rollback() {
    run(kRollback);
    run(kRelease);
    done_ = true;
  }

 private:
  static constexpr const char* kSavepoint = "SAVEPOINT import_row";
  static constexpr const char* kRollback = "ROLLBACK TO import_row";
  static constexpr const char* kRelease = "RELEASE import_row";
  void run(const char* sql) { conn_.cached(sql).exec(); }

  db::Connection& conn_;
  bool done_ = false;
};

// How a row runs at commit: inside its group's savepoint, where a refusal only reports
// itself (the group is undone and run again), or alone under its own savepoint, where a
// refusal undoes and marks the row.
enum class StagingRun { InGroup, Alone };

// A savepoint costs more than a row's own writes, so rows run in groups under one.
constexpr std::size_t kStagingGroupRows = 64;

// Runs `commit_row(k, run)` for rows 0..count-1; it answers false for a row refused in a
// group. Such a group is undone with what it added to the answer, then run again row by
// row: the outcome is the one of a savepoint per row.
template <class CommitRow>
void commit_staged_rows(db::Connection& conn, ImportCommitResult& result, std::size_t count,
                        CommitRow commit_row) {
  for (std::size_t begin = 0; begin < count; begin += kStagingGroupRows) {
    const std::size_t end = std::min(count, begin + kStagingGroupRows);
    const ImportCommitResult before{
        {}, result.contacts, result.products, result.accounts, result.invoices, {}};
    const std::size_t errors_before = result.errors.size();
    bool refused = false;
    {
      StagingRowSavepoint group(conn);
      for (std::size_t k = begin; k < end && !refused; ++k) {
        refused = !commit_row(k, StagingRun::InGroup);
      }
      if (!refused) {
        group.release();
        continue;
      }
      group.rollback();
    }
    result.contacts = before.contacts;
    result.products = before.products;
    result.accounts = before.accounts;
    result.invoices = before.invoices;
    result.errors.resize(errors_before);
    for (std::size_t k = begin; k < end; ++k) commit_row(k, StagingRun::Alone);
  }
}

// Staged rows go in kStagingRowsPerInsert to a statement: a statement's own start and end
// (its cursors, its journal, the checks at its close) cost as much as the row it writes.
constexpr std::size_t kStagingRowsPerInsert = 32;

// Writes rows 0..count-1 with `head` (an insert up to VALUES) of `columns` columns;
// `bind_row(st, k, offset)` binds row k's values to parameters offset+1..offset+columns.
template <class BindRow>
void insert_staged_rows(db::Connection& conn, const char* head, int columns, std::size_t count,
                        BindRow bind_row) {
  std::optional<db::Statement> full;
  for (std::size_t begin = 0; begin < count; begin += kStagingRowsPerInsert) {
    const std::size_t rows = std::min(kStagingRowsPerInsert, count - begin);
    std::optional<db::Statement> tail;
    if (rows == kStagingRowsPerInsert && !full)
      full.emplace(conn.prepare(db::insert_rows_sql(head, columns, rows)));
    if (rows != kStagingRowsPerInsert)
      tail.emplace(conn.prepare(db::insert_rows_sql(head, columns, rows)));
    db::Statement& st = tail ? *tail : *full;
    st.reset_for_rebind();
    for (std::size_t r = 0; r < rows; ++r) {
      bind_row(st, begin + r, static_cast<int>(r) * columns);
    }
    st.exec();
  }
}

// ---- resolution -----------------------------------------------------------------------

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

// The verdict's four columns as every staged table holds them, from parameter `first`.
db::Statement& bind_staging_verdict(db::Statement& st, int first, const StagingVerdict& v) {
  return st.bind_static(first, v.key)
      .bind_static(first + 1, v.matched)
      .bind_static(first + 2, v.resolution)
      .bind_static(first + 3, v.error);
}

void decide(StagingVerdict& v, std::string key, const char* resolution,
            std::optional<std::string> matched = std::nullopt,
            std::optional<std::string> error = std::nullopt) {
  v.key = std::move(key);
  v.resolution = resolution;
  v.matched = std::move(matched);
  v.error = std::move(error);
}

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

// The first row of each key met so far: views of the rows' own keys and ids, which stay in
// place while a run lasts (a large batch would otherwise copy both for every row).
using StagingFirstOfKey = std::unordered_map<std::string_view, const std::string*>;

void resolve_partners(std::vector<ContactToResolve>& rows, const ContactsByCui& contacts,
                      const std::string& own_cui) {
  StagingFirstOfKey seen;
  seen.reserve(rows.size());
  for (auto& row : rows) {
    auto& v = row.verdict;
    std::string c = canonical_cui(row.cui.value_or(""));
    if (c.empty()) {
      decide(v, "", "REVIEW");
    } else if (!valid_cui(c)) {
      decide(v, std::move(c), "REVIEW", std::nullopt, std::string(kStagingBadCui));
    } else if (c == own_cui) {
      decide(v, std::move(c), "REVIEW", std::nullopt, std::string(kOwnCui));
    } else if (auto it = seen.find(c); it != seen.end()) {
      decide(v, std::move(c), "DUP_IN_BATCH", *it->second);
    } else {
      auto found = contact_by_canonical(contacts, c);
      const char* resolution = found ? "MATCH" : "NEW";
      decide(v, std::move(c), resolution, std::move(found));
      seen.emplace(*v.key, &row.id);
    }
  }
}

void resolve_products(db::Connection& conn, std::vector<ProductToResolve>& rows,
                      const std::string& company_id) {
  std::map<std::string, std::unordered_map<std::string, std::string>> seen;
  for (auto& row : rows) {
    std::string key;
    std::string kind = "none";
    std::string name;
    std::string unit;
    if (!staging_blank(row.barcode)) {
      key = util::trim(*row.barcode);
      kind = "barcode";
    } else if (!staging_blank(row.code)) {
      key = util::trim(*row.code);
      kind = "code";
    } else if (name = util::trim(row.name.value_or("")); !name.empty()) {
      unit = util::trim(row.unit.value_or(""));
      key = name + std::string(1, '\0') + unit;
      kind = "name_unit";
    }
    if (key.empty()) {
      decide(row.verdict, "", "REVIEW", std::nullopt, std::string(kNoProductKey));
      continue;
    }
    auto& map = seen[kind];
    if (auto it = map.find(key); it != map.end()) {
      decide(row.verdict, key, "DUP_IN_BATCH", it->second);
      continue;
    }
    map.emplace(key, row.id);
    std::optional<std::string> found;
    if (kind == "barcode") found = query_id(conn, kProductByBarcode, {company_id, key});
    if (kind == "code") found = query_id(conn, kProductByCode, {company_id, key});
    if (kind == "name_unit") found = query_id(conn, kProductByNameUnit, {company_id, name, unit});
    const char* resolution = found ? "MATCH" : "NEW";
    decide(row.verdict, key, resolution, std::move(found));
  }
}

void staging_resolve_accounts(db::Connection& conn, std::vector<AccountToResolve>& rows,
                              const std::string& company_id) {
  std::unordered_map<std::string, std::string> seen;
  for (auto& row : rows) {
    auto& v = row.verdict;
    if (row.code.empty()) {
      decide(v, "", "REVIEW", std::nullopt, std::string(kNoAccountCode));
    } else if (auto it = seen.find(row.code); it != seen.end()) {
      decide(v, row.code, "DUP_IN_BATCH", it->second);
    } else {
      seen.emplace(row.code, row.id);
      if (auto found = query_id(conn, kAccountByCode, {company_id, row.code})) {
        decide(v, row.code, "MATCH", found);
      } else if (row.analytic) {
        decide(v, row.code, "REVIEW", std::nullopt, std::string(kAnalytic));
      } else {
        decide(v, row.code, "NEW");
      }
    }
  }
}

std::optional<std::string> find_received(db::Connection& conn, const std::string& company_id,
                                         const std::optional<std::string>& external_id,
                                         const std::string& raw_json,
                                         const std::optional<std::string>& number,
                                         const std::optional<std::string>& series,
                                         const std::optional<std::string>& partner_cui) {
  if (!staging_blank(external_id)) {
    if (auto id = query_id(conn, kReceivedByDownloadId, {company_id, util::trim(*external_id)})) {
      return id;
    }
  }
  const std::string synthetic = "import-" + download_digest(raw_json).substr(0, 32);
  if (auto id = query_id(conn, kReceivedByDownloadId, {company_id, synthetic})) return id;
  const std::string staged = util::trim(partner_cui.value_or(""));
  const std::string canon = canonical_cui(staged);
  if (staging_blank(number) || canon.empty()) return std::nullopt;
  const std::string num = util::trim(*number);
  const std::string ser = util::trim(series.value_or(""));
  if (ser.empty())
    return query_id(conn, kReceivedAny, {company_id, num, staged, canon, "RO" + canon});
  if (auto id =
          query_id(conn, kReceivedSame, {company_id, num, staged, canon, "RO" + canon, ser})) {
    return id;
  }
  return query_id(conn, kReceivedEmpty, {company_id, num, staged, canon, "RO" + canon});
}

// `new_partners`: the batch's new partners by staged code, the first of each.
// A received invoice whose source names its buyer must name this company.
std::optional<std::string> staged_addressee_refusal(const std::string& raw_json,
                                                    const std::string& own) {
  const auto j = util::Json::parse(raw_json, nullptr, false);
  if (!j.is_object() || !j.contains("client_cif")) return std::nullopt;
  std::optional<std::string> code;
  if (j["client_cif"].is_string()) code = j["client_cif"].get<std::string>();
  return ubl::addressee_refusal(code, own);
}

void resolve_invoices(db::Connection& conn, std::vector<InvoiceToResolve>& rows,
                      const std::string& company_id, const ContactsByCui& contacts,
                      const StagingFirstOfKey& new_partners, const std::string& own) {
  StagingFirstOfKey seen;
  seen.reserve(rows.size());
  for (auto& row : rows) {
    auto& v = row.verdict;
    std::string key;
    if (!staging_blank(row.external_id)) {
      key = "ext:" + util::trim(*row.external_id);
    } else {
      key = util::trim(row.direction) + "|" + canonical_cui(row.partner_cui.value_or("")) + "|" +
            util::trim(row.series.value_or("")) + "|" + util::trim(row.number.value_or("")) + "|" +
            util::trim(row.issue_date.value_or(""));
    }
    if (auto it = seen.find(key); it != seen.end()) {
      decide(v, std::move(key), "DUP_IN_BATCH", *it->second);
      continue;
    }
    const std::string d = util::to_upper(row.direction);
    if (d == "RECEIVED")
      if (auto refusal = staged_addressee_refusal(row.raw_json, own)) {
        decide(v, std::move(key), "ERROR", std::nullopt, std::move(*refusal));
        continue;
      }
    std::optional<std::string> found;
    if (d == "RECEIVED") {
      found = find_received(conn, company_id, row.external_id, row.raw_json, row.number, row.series,
                            row.partner_cui);
    } else if (d == "ISSUED" && row.number && row.series) {
      if (auto n = digits_to_i64(*row.number)) {
        auto st = conn.cached(kIssuedBySeriesNumber);
        st.bind(1, company_id).bind(2, util::trim(*row.series)).bind(3, *n);
        if (st.step()) found = st.text(0);
      }
    }
    if (found) {
      decide(v, std::move(key), "MATCH", std::move(found));
      seen.emplace(*v.key, &row.id);
      continue;
    }
    const std::string p = canonical_cui(row.partner_cui.value_or(""));
    if (row.partner_cui && !p.empty()) {
      if (auto contact = contact_by_canonical(contacts, p)) {
        v.partner_matched = std::move(contact);
      } else if (auto staged = new_partners.find(p); staged != new_partners.end()) {
        v.partner_staging = *staged->second;
      }
    }
    decide(v, std::move(key), "NEW");
    seen.emplace(*v.key, &row.id);
  }
}

// Every row's verdict, in insertion order. Reads the company's records but no staged row,
// so a batch can be resolved before its rows are written.
void resolve_rows(db::Connection& conn, const std::string& company_id, BatchToResolve& batch) {
  const std::string own = company_canonical_cui(conn, company_id);
  const ContactsByCui contacts = contacts_by_cui(conn, company_id);
  resolve_partners(batch.contacts, contacts, own);
  resolve_products(conn, batch.products, company_id);
  staging_resolve_accounts(conn, batch.accounts, company_id);
  // The batch's new partners: an invoice takes the first staged one of its code.
  StagingFirstOfKey new_partners;
  new_partners.reserve(batch.contacts.size());
  for (const auto& c : batch.contacts) {
    if (c.verdict.resolution == "NEW" && c.cui) new_partners.emplace(*c.cui, &c.id);
  }
  resolve_invoices(conn, batch.invoices, company_id, contacts, new_partners, own);
}

// The stored verdict columns, read after the row's own columns from `first`.
StagingVerdict stored_verdict(const db::Statement& st, int first) {
  StagingVerdict v;
  v.key = st.optional_text(first);
  v.matched = st.optional_text(first + 1);
  v.resolution = st.text(first + 2);
  v.error = st.optional_text(first + 3);
  return v;
}

// Calls `read` with each of the batch's rows that `sql` selects, in insertion order.
template <class Read>
void for_each_staged_row(db::Connection& conn, const char* sql, const std::string& batch_id,
                         Read read) {
  auto st = conn.prepare(sql);
  st.bind(1, batch_id);
  while (st.step()) read(st);
}

BatchToResolve read_rows_to_resolve(db::Connection& conn, const std::string& batch_id) {
  BatchToResolve batch;
  for_each_staged_row(conn, kResolveContacts, batch_id, [&](const db::Statement& st) {
    auto& row = batch.contacts.emplace_back();
    row.id = st.text(0);
    row.cui = st.optional_text(1);
    row.stored = row.verdict = stored_verdict(st, 2);
  });
  for_each_staged_row(conn, kResolveProducts, batch_id, [&](const db::Statement& st) {
    auto& row = batch.products.emplace_back();
    row.id = st.text(0);
    row.barcode = st.optional_text(1);
    row.code = st.optional_text(2);
    row.name = st.optional_text(3);
    row.unit = st.optional_text(4);
    row.stored = row.verdict = stored_verdict(st, 5);
  });
  for_each_staged_row(conn, kResolveAccounts, batch_id, [&](const db::Statement& st) {
    auto& row = batch.accounts.emplace_back();
    row.id = st.text(0);
    row.code = util::trim(st.text(1));
    row.analytic = !staging_blank(st.optional_text(2));
    row.stored = row.verdict = stored_verdict(st, 3);
  });
  for_each_staged_row(conn, kResolveInvoices, batch_id, [&](const db::Statement& st) {
    auto& row = batch.invoices.emplace_back();
    row.id = st.text(0);
    row.direction = st.text(1);
    row.external_id = st.optional_text(2);
    row.partner_cui = st.optional_text(3);
    row.series = st.optional_text(4);
    row.number = st.optional_text(5);
    row.issue_date = st.optional_text(6);
    row.raw_json = st.text(7);
    row.stored = stored_verdict(st, 8);
    row.stored.partner_matched = st.optional_text(12);
    row.stored.partner_staging = st.optional_text(13);
    row.verdict = row.stored;
  });
  return batch;
}

// `sql`: the table's update of the verdict columns (an invoice's partner ones after them).
template <class Row>
void write_changed_verdicts(db::Connection& conn, std::string_view sql,
                            const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    if (row.verdict == row.stored) continue;
    const auto& v = row.verdict;
    auto st = conn.cached(sql);
    bind_staging_verdict(st.bind(1, row.id), 2, v);
    if constexpr (std::is_same_v<Row, InvoiceToResolve>) {
      st.bind_static(6, v.partner_matched).bind_static(7, v.partner_staging);
    }
    st.exec();
  }
}

ResolutionCounts count_table(db::Connection& conn, const char* table, const std::string& batch_id) {
  ResolutionCounts counts;
  auto st = conn.prepare(fmt::format(
      "SELECT resolution, COUNT(*) FROM {} WHERE batch_id = ?1 GROUP BY resolution", table));
  st.bind(1, batch_id);
  while (st.step()) {
    const std::string r = st.text(0);
    const auto n = static_cast<std::uint32_t>(st.int64(1));
    if (r == "NEW") counts.new_rows += n;
    if (r == "MATCH") counts.matched += n;
    if (r == "DUP_IN_BATCH") counts.dup_in_batch += n;
    if (r == "REVIEW") counts.review += n;
    if (r == "ERROR") counts.error += n;
  }
  return counts;
}

// `columns` names the selected columns in order.
std::vector<util::Json> samples(db::Connection& conn, const char* sql, const std::string& batch_id,
                                std::initializer_list<const char*> columns) {
  const std::vector<const char*> names(columns);
  std::vector<util::Json> out;
  auto st = conn.prepare(sql);
  st.bind(1, batch_id);
  while (st.step()) {
    std::vector<std::pair<std::string, util::Json>> members;
    for (int i = 0; i < st.column_count(); ++i) {
      const char* name = names.at(static_cast<std::size_t>(i));
      const auto v = st.optional_text(i);
      members.emplace_back(name, v ? util::Json(*v) : util::Json(nullptr));
    }
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    util::Json row = util::Json::object();
    for (auto& [k, v] : members) row[k] = std::move(v);
    out.push_back(std::move(row));
  }
  return out;
}

// ---- commit ---------------------------------------------------------------------------

Decimal line_number(const std::optional<std::string>& text, const std::string& label,
                    Decimal fallback, std::vector<std::string>& warnings) {
  if (staging_blank(text)) return fallback;
  return parse_import_decimal(util::trim(*text), label, warnings).value_or(fallback);
}

struct ProductVat {
  std::optional<std::string> rate, category;
};

struct StagedLine {
  std::int64_t position = 0;
  std::optional<std::string> name, quantity, unit, unit_price, vat_rate, vat_category, product_code;
};

using StagedLinesByInvoice = std::unordered_map<std::string, std::vector<StagedLine>>;

// The lines of the batch's invoices still to commit, each invoice's in their order: read
// at once rather than by a query per invoice.
StagedLinesByInvoice staged_lines_to_commit(db::Connection& conn, const std::string& batch_id) {
  StagedLinesByInvoice out;
  auto st = conn.prepare(kStagedLines);
  st.bind(1, batch_id);
  while (st.step()) {
    out[st.text(0)].push_back({st.int64(1), st.optional_text(2), st.optional_text(3),
                               st.optional_text(4), st.optional_text(5), st.optional_text(6),
                               st.optional_text(7), st.optional_text(8)});
  }
  for (auto& [id, lines] : out) {
    std::stable_sort(lines.begin(), lines.end(), [](const StagedLine& a, const StagedLine& b) {
      return a.position < b.position;
    });
  }
  return out;
}

std::optional<db::ExactLineInput> convert_staged_line(
    const StagedLine& line, const std::unordered_map<std::string, ProductVat>& product_vat,
    std::vector<std::string>& warnings) {
  if (staging_blank(line.name)) return std::nullopt;
  const std::string name = util::trim(*line.name);
  const std::string quoted = "\"" + name + "\")";
  db::ExactLineInput out;
  out.name = name;
  out.quantity = line_number(line.quantity, "cantitate (linia " + quoted, Decimal(1), warnings);
  out.unit_price =
      line_number(line.unit_price, "preț unitar (linia " + quoted, Decimal(), warnings);
  const std::string rate_label = "cotă TVA (linia " + quoted;
  std::optional<std::string> candidate = line.vat_category;
  const auto product = staging_blank(line.product_code)
                           ? product_vat.end()
                           : product_vat.find(util::trim(*line.product_code));
  if (!staging_blank(line.vat_rate)) {
    out.vat_rate = line_number(util::trim(*line.vat_rate), rate_label, Decimal(), warnings);
  } else if (product != product_vat.end() && product->second.rate) {
    out.vat_rate = line_number(product->second.rate, rate_label, Decimal(), warnings);
    if (!candidate) candidate = product->second.category;
  } else {
    warnings.push_back(fmt::format(fmt::runtime(kUnknownVat), name));
    out.vat_rate = Decimal();
  }
  out.vat_category =
      !staging_blank(candidate) ? *candidate : (out.vat_rate > Decimal() ? "S" : "Z");
  out.unit = line.unit.value_or("buc");
  return out;
}

// A real calendar day written YYYY-MM-DD.
bool staging_real_date(const std::string& text) {
  return text.size() == 10 && util::parse_iso_date(text).has_value();
}

std::optional<std::string> date_refusal(const std::optional<std::string>& date) {
  if (!date) return std::string(kMissingDate);
  if (!staging_real_date(*date)) return fmt::format(fmt::runtime(kStagingBadDate), *date);
  return std::nullopt;
}

struct StagedInvoiceRow {
  std::string id, resolution, direction;
  std::optional<std::string> partner_matched_id, partner_staging_id, partner_name, series,
      issue_date;
  std::optional<double> exchange_rate;
  std::optional<std::string> currency, total_amount, vat_amount, subtotal_amount, due_date, number,
      full_number;
  std::string raw_json;
  std::optional<std::string> partner_cui;
  std::int64_t rowid = 0;
};

enum class Outcome { Created, Matched, Failed };

struct InvoiceContext {
  db::Connection& conn;
  std::string batch_id;
  std::string company_id;
  std::unordered_map<std::string, ProductVat> product_vat;
  ImportCommitResult& result;
  StagedLinesByInvoice lines;
};

const std::vector<StagedLine>& staged_lines(const InvoiceContext& cx, const std::string& id) {
  static const std::vector<StagedLine> kNoStagedLines;
  const auto it = cx.lines.find(id);
  return it == cx.lines.end() ? kNoStagedLines : it->second;
}

std::optional<std::string> staging_partner_of(InvoiceContext& cx, const StagedInvoiceRow& row) {
  if (row.partner_matched_id) return row.partner_matched_id;
  if (row.partner_staging_id) {
    auto st = cx.conn.cached(kStagedPartnerMatched);
    st.bind(1, *row.partner_staging_id);
    // A staged partner the commit could not create counts as no partner.
    if (st.step() && !st.is_null(0)) return st.text(0);
  }
  return std::nullopt;
}

std::string contact_by_name(InvoiceContext& cx, const StagedInvoiceRow& row) {
  const std::string name = util::trim(row.partner_name.value_or(kUnknownPartner));
  if (name.empty()) throw AppError::validation(kPartnerNameRequired);
  if (auto id = query_id(cx.conn, kUnknownPartnerContact, {cx.company_id, name})) return *id;
  db::CreateContactInput input;
  input.company_id = cx.company_id;
  input.contact_type = db::ContactType::Both;
  input.legal_name = name;
  input.country = "RO";
  input.vat_payer = false;
  input.is_individual = false;
  input.cash_vat = false;
  return db::insert_contact(cx.conn, input).id;
}

// Throws the row's refusal as AppError; a refusal worded by the import itself comes back
// as the text to store.
struct RowRefusal {
  std::string stored;
  std::optional<std::string> listed;
};

Outcome commit_issued(InvoiceContext& cx, const StagedInvoiceRow& row, std::string& record) {
  std::string contact;
  if (auto partner = staging_partner_of(cx, row)) {
    contact = *partner;
  } else {
    try {
      contact = contact_by_name(cx, row);
    } catch (const AppError& e) {
      const std::string text = format_app_error(e);
      throw RowRefusal{"partner contact unresolved: " + text, "partner unresolved: " + text};
    }
  }
  std::vector<std::string> warnings;
  std::vector<db::ExactLineInput> lines;
  for (const auto& line : staged_lines(cx, row.id)) {
    if (auto converted = convert_staged_line(line, cx.product_vat, warnings)) {
      lines.push_back(std::move(*converted));
    }
  }
  for (const auto& w : warnings) cx.result.errors.push_back("invoice staging " + row.id + ": " + w);
  if (lines.empty()) throw RowRefusal{kStagingNoValidLines, std::nullopt};
  const auto number = row.number ? digits_to_i64(*row.number) : std::nullopt;
  if (!number) throw RowRefusal{kStagingBadNumber, "număr invalid"};
  if (auto refusal = date_refusal(row.issue_date)) throw RowRefusal{*refusal, *refusal};
  const std::string issue_date = *row.issue_date;
  const std::string due_date = row.due_date.value_or(issue_date);
  if (!staging_real_date(due_date)) {
    const std::string refusal = fmt::format(fmt::runtime(kStagingBadDate), due_date);
    throw RowRefusal{refusal, refusal};
  }
  const std::string series = row.series.value_or("IMP");
  {
    auto st = cx.conn.cached(kIssuedBySeriesNumber);
    st.bind(1, cx.company_id).bind(2, series).bind(3, *number);
    if (st.step()) {
      record = st.text(0);
      return Outcome::Matched;
    }
  }
  const auto totals = db::validate_exact_lines(lines, issue_date);
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  const std::string full_number =
      row.full_number ? *row.full_number : db::format_full_number(series, *number);
  auto st = cx.conn.cached(kInsertIssued);
  st.bind(1, id)
      .bind(2, cx.company_id)
      .bind(3, contact)
      .bind(4, series)
      .bind(5, *number)
      .bind(6, full_number)
      .bind(7, issue_date)
      .bind(8, due_date)
      .bind(9, row.currency.value_or("RON"))
      .bind(10, row.exchange_rate)
      .bind(11, totals.subtotal)
      .bind(12, totals.vat)
      .bind(13, totals.total)
      .bind(14, now);
  st.exec();
  auto line_st = cx.conn.cached(kInsertIssuedLine);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& a = totals.lines[i];
    line_st.reset();
    line_st.bind(1, a.id)
        .bind(2, id)
        .bind(3, static_cast<std::int64_t>(i + 1))
        .bind(4, lines[i].name)
        .bind(5, a.quantity)
        .bind(6, lines[i].unit)
        .bind(7, a.unit_price)
        .bind(8, a.vat_rate)
        .bind(9, lines[i].vat_category)
        .bind(10, a.subtotal)
        .bind(11, a.vat)
        .bind(12, a.total);
    line_st.exec();
  }
  auto ev = cx.conn.cached(kInsertIssuedEvent);
  ev.bind(1, util::uuid_v7()).bind(2, id).bind(3, kImportedDraft).bind(4, now);
  ev.exec();
  record = id;
  return Outcome::Created;
}

std::string two_places(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

Outcome commit_received(InvoiceContext& cx, const StagedInvoiceRow& row, std::string& record) {
  if (auto refusal = date_refusal(row.issue_date)) throw RowRefusal{*refusal, *refusal};
  std::string issuer_cui;
  if (auto partner = staging_partner_of(cx, row)) {
    auto st = cx.conn.cached(kContactCui);
    st.bind(1, *partner);
    if (st.step()) issuer_cui = st.text(0);
  }
  // Without a partner contact the supplier's code still comes from the file.
  if (issuer_cui.empty()) issuer_cui = row.partner_cui.value_or("");
  std::optional<std::string> net = row.subtotal_amount;
  std::optional<std::string> vat = row.vat_amount;
  std::string total = row.total_amount.value_or("0.00");
  if (!row.subtotal_amount && !row.vat_amount && !row.total_amount) {
    std::vector<std::string> warnings;
    Decimal sum_net;
    Decimal sum_vat;
    for (const auto& line : staged_lines(cx, row.id)) {
      const Decimal q = line_number(line.quantity, "cantitate", Decimal(1), warnings);
      const Decimal p = line_number(line.unit_price, "preț", Decimal(), warnings);
      Decimal rate;
      const auto product = staging_blank(line.product_code)
                               ? cx.product_vat.end()
                               : cx.product_vat.find(util::trim(*line.product_code));
      if (!staging_blank(line.vat_rate)) {
        rate = line_number(line.vat_rate, "cotă TVA", Decimal(), warnings);
      } else if (product != cx.product_vat.end() && product->second.rate) {
        rate = line_number(product->second.rate, "cotă TVA", Decimal(), warnings);
      } else {
        const std::string name = staging_blank(line.name) ? "(fără nume)" : util::trim(*line.name);
        warnings.push_back(fmt::format(fmt::runtime(kUnknownVat), name));
      }
      const Decimal line_net = q * p;
      sum_net = sum_net + line_net;
      sum_vat = sum_vat + line_net * rate / Decimal(100);
    }
    for (const auto& w : warnings) {
      cx.result.errors.push_back("invoice staging " + row.id + ": " + w);
    }
    const Decimal n = sum_net.round_dp(2, RoundingMode::HalfAwayFromZero);
    const Decimal v = sum_vat.round_dp(2, RoundingMode::HalfAwayFromZero);
    net = two_places(n);
    vat = two_places(v);
    total = two_places(n + v);
  }
  const std::string digest = download_digest(row.raw_json);
  const std::string download_id = "import-" + digest.substr(0, 32);
  if (auto found = query_id(cx.conn, kReceivedByDownloadId, {cx.company_id, download_id})) {
    record = *found;
    return Outcome::Matched;
  }
  const std::string id = util::uuid_v7();
  auto st = cx.conn.cached(kInsertReceived);
  st.bind(1, id)
      .bind(2, cx.company_id)
      .bind(3, download_id)
      .bind(4, issuer_cui)
      .bind(5, row.partner_name.value_or("(import)"))
      .bind(6, row.series)
      .bind(7, row.number)
      .bind(8, total)
      .bind(9, net)
      .bind(10, vat)
      .bind(11, row.currency.value_or("RON"))
      .bind(12, row.exchange_rate)
      .bind(13, *row.issue_date)
      .bind(14, "import:" + digest.substr(0, 16))
      .bind(15, util::unix_seconds_now());
  try {
    st.exec();
  } catch (const AppError& e) {
    // Another company holds the identifier: the row cannot be stored for this one.
    if (format_app_error(e).find("UNIQUE") != std::string::npos) {
      const std::string text = format_app_error(
          AppError::conflict(fmt::format(fmt::runtime(kReceivedTaken), download_id)));
      throw RowRefusal{text, text};
    }
    throw;
  }
  record = id;
  return Outcome::Created;
}

void commit_invoices(InvoiceContext& cx) {
  std::vector<StagedInvoiceRow> rows;
  {
    auto st = cx.conn.prepare(kCommitInvoices);
    st.bind(1, cx.batch_id);
    while (st.step()) {
      StagedInvoiceRow r;
      r.id = st.text(0);
      r.resolution = st.text(1);
      r.direction = st.text(2);
      r.partner_matched_id = st.optional_text(3);
      r.partner_staging_id = st.optional_text(4);
      r.partner_name = st.optional_text(5);
      r.series = st.optional_text(6);
      r.issue_date = st.optional_text(7);
      if (!st.is_null(8)) r.exchange_rate = st.real(8);
      r.currency = st.optional_text(9);
      r.total_amount = st.optional_text(10);
      r.vat_amount = st.optional_text(11);
      r.subtotal_amount = st.optional_text(12);
      r.due_date = st.optional_text(13);
      r.number = st.optional_text(14);
      r.full_number = st.optional_text(15);
      r.raw_json = st.text(16);
      r.partner_cui = st.optional_text(17);
      r.rowid = st.int64(18);
      rows.push_back(std::move(r));
    }
  }
  {
    auto st = cx.conn.prepare(kStagedProductVat);
    st.bind(1, cx.batch_id);
    while (st.step()) {
      const auto code = st.optional_text(0);
      if (staging_blank(code)) continue;
      cx.product_vat.emplace(util::trim(*code),
                             ProductVat{st.optional_text(1), st.optional_text(2)});
    }
  }
  if (std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.resolution == "NEW"; })) {
    cx.lines = staged_lines_to_commit(cx.conn, cx.batch_id);
  }
  auto& counts = cx.result.invoices;
  commit_staged_rows(cx.conn, cx.result, rows.size(), [&](std::size_t k, StagingRun run) {
    const auto& row = rows[k];
    if (row.resolution == "MATCH") {
      ++counts.matched;
      return true;
    }
    if (row.resolution != "NEW") {
      ++counts.skipped;
      return true;
    }
    const std::string d = util::to_upper(row.direction);
    if (d != "ISSUED" && d != "RECEIVED") {
      mark_staging_error(cx.conn, kInvoiceTable, row.id, "unknown direction: " + row.direction);
      ++counts.errors;
      return true;
    }
    std::optional<StagingRowSavepoint> sp;
    if (run == StagingRun::Alone) sp.emplace(cx.conn);
    std::optional<RowRefusal> refusal;
    std::string record;
    Outcome outcome = Outcome::Failed;
    try {
      outcome = d == "ISSUED" ? commit_issued(cx, row, record) : commit_received(cx, row, record);
    } catch (const RowRefusal& r) {
      refusal = r;
    } catch (const AppError& e) {
      const std::string text = format_app_error(e);
      refusal = RowRefusal{text, text};
    }
    if (refusal) {
      if (!sp) return false;
      sp->rollback();
      mark_staging_error(cx.conn, kInvoiceTable, row.id, refusal->stored);
      if (refusal->listed) {
        cx.result.errors.push_back("invoice staging " + row.id + ": " + *refusal->listed);
      }
      ++counts.errors;
      return true;
    }
    if (sp) sp->release();
    auto st = cx.conn.cached(kInvoiceRecordOfRow);
    st.bind(1, row.rowid).bind(2, record);
    st.exec();
    if (outcome == Outcome::Created) {
      ++counts.created;
    } else {
      ++counts.matched;
    }
    return true;
  });
}

// Runs `create`: its id goes into the row; its refusal, alone under the row's savepoint,
// into the row as ERROR and into the list (in a group it answers false).
template <class Create>
bool create_row(db::Connection& conn, StagingRun run, const char* table, const char* label,
                const std::string& row_id, CommitCounts& counts, std::vector<std::string>& errors,
                Create create) {
  std::optional<StagingRowSavepoint> sp;
  if (run == StagingRun::Alone) sp.emplace(conn);
  std::string id;
  try {
    id = create();
  } catch (const AppError& e) {
    if (!sp) return false;
    sp->rollback();
    const std::string text = format_app_error(e);
    mark_staging_error(conn, table, row_id, text);
    errors.push_back(fmt::format("{} staging {}: {}", label, row_id, text));
    ++counts.errors;
    return true;
  }
  if (sp) sp->release();
  set_staging_matched_id(conn, table, row_id, id);
  ++counts.created;
  return true;
}

bool counted_elsewhere(const std::string& resolution, CommitCounts& counts) {
  if (resolution == "MATCH") {
    ++counts.matched;
    return true;
  }
  if (resolution != "NEW") {
    ++counts.skipped;
    return true;
  }
  return false;
}

void commit_accounts(db::Connection& conn, const std::string& batch_id,
                     const std::string& company_id, ImportCommitResult& result) {
  struct Row {
    std::string id, resolution;
    std::optional<std::string> code, name;
    std::optional<std::int64_t> account_class;
  };
  std::vector<Row> rows;
  {
    auto st = conn.prepare(kCommitAccounts);
    st.bind(1, batch_id);
    while (st.step()) {
      rows.push_back(
          {st.text(0), st.text(1), st.optional_text(2), st.optional_text(3), st.optional_int64(4)});
    }
  }
  commit_staged_rows(conn, result, rows.size(), [&](std::size_t k, StagingRun run) {
    const auto& row = rows[k];
    if (counted_elsewhere(row.resolution, result.accounts)) return true;
    if (staging_blank(row.code)) {
      mark_staging_error(conn, kAccountTable, row.id, kAccountCodeRequired);
      ++result.accounts.errors;
      return true;
    }
    return create_row(conn, run, kAccountTable, "account", row.id, result.accounts, result.errors,
                      [&] {
                        db::AccountInput input;
                        input.account_code = util::trim(*row.code);
                        input.account_name = row.name ? util::trim(*row.name) : "(import)";
                        input.account_class = row.account_class;
                        input.active = true;
                        return db::insert_account(conn, company_id, input).id;
                      });
  });
}

void commit_contacts(db::Connection& conn, const std::string& batch_id,
                     const std::string& company_id, ImportCommitResult& result) {
  struct Row {
    std::string id, resolution;
    db::CreateContactInput input;
    std::optional<std::string> name;
  };
  std::vector<Row> rows;
  {
    auto st = conn.prepare(kCommitContacts);
    st.bind(1, batch_id);
    while (st.step()) {
      Row r;
      r.id = st.text(0);
      r.resolution = st.text(1);
      const std::string type = util::to_upper(st.optional_text(2).value_or("CUSTOMER"));
      r.input.company_id = company_id;
      r.input.contact_type = type == "BOTH"       ? db::ContactType::Both
                             : type == "SUPPLIER" ? db::ContactType::Supplier
                                                  : db::ContactType::Customer;
      r.input.cui = st.optional_text(3);
      r.name = st.optional_text(4);
      r.input.country = st.optional_text(5);
      if (!st.is_null(6)) r.input.vat_payer = st.int64(6) != 0;
      if (!st.is_null(7)) r.input.is_individual = st.int64(7) != 0;
      r.input.address = st.optional_text(8);
      r.input.city = st.optional_text(9);
      r.input.county = st.optional_text(10);
      r.input.email = st.optional_text(11);
      r.input.phone = st.optional_text(12);
      rows.push_back(std::move(r));
    }
  }
  commit_staged_rows(conn, result, rows.size(), [&](std::size_t k, StagingRun run) {
    auto& row = rows[k];
    if (counted_elsewhere(row.resolution, result.contacts)) return true;
    if (staging_blank(row.name)) {
      mark_staging_error(conn, kContactTable, row.id, kLegalNameRequired);
      ++result.contacts.errors;
      return true;
    }
    row.input.legal_name = util::trim(*row.name);
    return create_row(conn, run, kContactTable, "contact", row.id, result.contacts, result.errors,
                      [&] { return db::insert_contact(conn, row.input).id; });
  });
}

void commit_products(db::Connection& conn, const std::string& batch_id,
                     const std::string& company_id, ImportCommitResult& result) {
  struct Row {
    std::string id, resolution;
    db::ProductInput input;
    std::optional<std::string> name;
  };
  std::vector<Row> rows;
  {
    auto st = conn.prepare(kCommitProducts);
    st.bind(1, batch_id);
    while (st.step()) {
      Row r;
      r.id = st.text(0);
      r.resolution = st.text(1);
      r.name = st.optional_text(2);
      r.input.unit = st.optional_text(3);
      r.input.unit_price = st.optional_text(4);
      r.input.vat_rate = st.optional_text(5);
      r.input.vat_category = st.optional_text(6);
      r.input.code = st.optional_text(7);
      r.input.barcode = st.optional_text(8);
      r.input.stock_qty = st.optional_text(9);
      if (!st.is_null(10)) r.input.is_service = st.int64(10) != 0;
      rows.push_back(std::move(r));
    }
  }
  commit_staged_rows(conn, result, rows.size(), [&](std::size_t k, StagingRun run) {
    auto& row = rows[k];
    if (counted_elsewhere(row.resolution, result.products)) return true;
    if (staging_blank(row.name)) {
      mark_staging_error(conn, kProductTable, row.id, kStagingNameRequired);
      ++result.products.errors;
      return true;
    }
    row.input.name = util::trim(*row.name);
    return create_row(conn, run, kProductTable, "product", row.id, result.products, result.errors,
                      [&] { return db::insert_product(conn, company_id, row.input).id; });
  });
}

std::string counts_json(const BatchResolutionCounts& c) {
  auto one = [](const ResolutionCounts& r) {
    return util::Json{{"new", r.new_rows},
                      {"matched", r.matched},
                      {"dupInBatch", r.dup_in_batch},
                      {"review", r.review},
                      {"error", r.error}};
  };
  return util::Json{{"contacts", one(c.contacts)},
                    {"products", one(c.products)},
                    {"accounts", one(c.accounts)},
                    {"invoices", one(c.invoices)}}
      .dump();
}

}  // namespace

std::string canonical_cui(std::string_view text) {
  std::string s = util::to_upper(util::trim(text));
  if (s.size() > 1 && s.compare(0, 2, "RO") == 0) s = util::trim(std::string_view(s).substr(2));
  const auto first = s.find_first_not_of('0');
  if (first == std::string::npos) return s.empty() ? s : "0";
  return s.substr(first);
}

std::optional<std::int64_t> digits_to_i64(std::string_view text) {
  bool any = false;
  std::int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    any = true;
    const int digit = ch - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (!any) return std::nullopt;
  return value;
}

void resolve_import_batch(db::Connection& conn, const std::string& batch_id) {
  const auto company_id = query_id(conn, kBatchCompany, {batch_id});
  if (!company_id) throw AppError::not_found();
  BatchToResolve batch = read_rows_to_resolve(conn, batch_id);
  resolve_rows(conn, *company_id, batch);
  write_changed_verdicts(conn, row_sql(kContactTable, RowUpdate::Resolution), batch.contacts);
  write_changed_verdicts(conn, row_sql(kProductTable, RowUpdate::Resolution), batch.products);
  write_changed_verdicts(conn, row_sql(kAccountTable, RowUpdate::Resolution), batch.accounts);
  write_changed_verdicts(conn, kInvoiceVerdict, batch.invoices);
}

BatchResolutionCounts count_staging_resolutions(db::Connection& conn, const std::string& batch_id) {
  return {count_table(conn, kContactTable, batch_id), count_table(conn, kProductTable, batch_id),
          count_table(conn, kAccountTable, batch_id), count_table(conn, kInvoiceTable, batch_id)};
}

std::string stage_parsed_import(db::Pool& pool, const std::string& company_id,
                                const std::string& source, const ParsedImport& parsed,
                                const std::optional<util::Json>& column_map) {
  auto conn = pool.acquire();
  // A batch of invoices writes far more pages than the usual cache holds.
  db::BulkWriteRoom room(*conn);
  db::Transaction tx(*conn);
  const std::string batch_id = util::uuid_v7();
  {
    auto st = conn->prepare(kInsertBatch);
    st.bind(1, batch_id)
        .bind(2, company_id)
        .bind(3, source)
        .bind(4, source + " import")
        .bind(5, util::unix_seconds_now());
    st.exec();
  }
  // The verdicts first: each row is then written once, with its verdict.
  BatchToResolve batch;
  batch.contacts.reserve(parsed.contacts.size());
  for (const auto& c : parsed.contacts) batch.contacts.push_back({c.id, c.cui_canonical, {}, {}});
  batch.products.reserve(parsed.products.size());
  for (const auto& p : parsed.products) {
    batch.products.push_back({p.id, p.barcode, p.code, p.name, p.unit, {}, {}});
  }
  batch.accounts.reserve(parsed.accounts.size());
  for (const auto& a : parsed.accounts) {
    batch.accounts.push_back(
        {a.id, util::trim(a.account_code.value_or("")), !staging_blank(a.analytic_suffix), {}, {}});
  }
  batch.invoices.reserve(parsed.invoices.size());
  for (const auto& i : parsed.invoices) {
    batch.invoices.push_back({i.id,
                              i.direction,
                              i.external_id,
                              i.partner_cui_canonical,
                              i.series,
                              i.number,
                              i.issue_date,
                              i.raw_json,
                              {},
                              {}});
  }
  resolve_rows(*conn, company_id, batch);

  insert_staged_rows(*conn, kInsertContact, 21, parsed.contacts.size(),
                     [&](db::Statement& st, std::size_t k, int o) {
                       const auto& c = parsed.contacts[k];
                       const auto& v = batch.contacts[k].verdict;
                       st.bind_static(o + 1, c.id)
                           .bind_static(o + 2, batch_id)
                           .bind_static(o + 3, c.source)
                           .bind_static(o + 4, c.raw_json)
                           .bind_static(o + 5, c.source_code)
                           .bind_static(o + 6, c.contact_type)
                           .bind_static(o + 7, c.cui_raw)
                           .bind_static(o + 8, c.cui_canonical)
                           .bind_static(o + 9, c.legal_name)
                           .bind(o + 10, bool_column(c.vat_payer))
                           .bind(o + 11, bool_column(c.is_individual))
                           .bind_static(o + 12, c.address)
                           .bind_static(o + 13, c.city)
                           .bind_static(o + 14, c.county)
                           .bind_static(o + 15, c.country)
                           .bind_static(o + 16, c.email)
                           .bind_static(o + 17, c.phone);
                       bind_staging_verdict(st, o + 18, v);
                     });
  insert_staged_rows(*conn, kInsertProduct, 18, parsed.products.size(),
                     [&](db::Statement& st, std::size_t k, int o) {
                       const auto& p = parsed.products[k];
                       const auto& v = batch.products[k].verdict;
                       st.bind_static(o + 1, p.id)
                           .bind_static(o + 2, batch_id)
                           .bind_static(o + 3, p.source)
                           .bind_static(o + 4, p.raw_json)
                           .bind_static(o + 5, p.source_code)
                           .bind_static(o + 6, p.name)
                           .bind_static(o + 7, p.unit)
                           .bind_static(o + 8, p.unit_price)
                           .bind_static(o + 9, p.vat_rate)
                           .bind_static(o + 10, p.vat_category)
                           .bind_static(o + 11, p.code)
                           .bind_static(o + 12, p.barcode)
                           .bind_static(o + 13, p.stock_qty)
                           .bind(o + 14, bool_column(p.is_service));
                       bind_staging_verdict(st, o + 15, v);
                     });
  insert_staged_rows(*conn, kInsertAccount, 13, parsed.accounts.size(),
                     [&](db::Statement& st, std::size_t k, int o) {
                       const auto& a = parsed.accounts[k];
                       const auto& v = batch.accounts[k].verdict;
                       st.bind_static(o + 1, a.id)
                           .bind_static(o + 2, batch_id)
                           .bind_static(o + 3, a.source)
                           .bind_static(o + 4, a.raw_json)
                           .bind_static(o + 5, a.account_code)
                           .bind_static(o + 6, a.synthetic_code)
                           .bind_static(o + 7, a.analytic_suffix)
                           .bind_static(o + 8, a.account_name);
                       if (a.account_class) {
                         st.bind(o + 9, static_cast<std::int64_t>(*a.account_class));
                       } else {
                         st.bind_null(o + 9);
                       }
                       bind_staging_verdict(st, o + 10, v);
                     });
  insert_staged_rows(*conn, kStagingInsertInvoice, 26, parsed.invoices.size(),
                     [&](db::Statement& st, std::size_t k, int o) {
                       const auto& i = parsed.invoices[k];
                       const auto& v = batch.invoices[k].verdict;
                       st.bind_static(o + 1, i.id)
                           .bind_static(o + 2, batch_id)
                           .bind_static(o + 3, i.source)
                           .bind_static(o + 4, i.raw_json)
                           .bind_static(o + 5, i.direction)
                           .bind_static(o + 6, i.external_id)
                           .bind_static(o + 7, i.partner_cui_canonical)
                           .bind_static(o + 8, i.partner_name)
                           .bind_static(o + 9, i.series)
                           .bind_static(o + 10, i.number)
                           .bind_static(o + 11, i.full_number)
                           .bind_static(o + 12, i.issue_date)
                           .bind_static(o + 13, i.due_date)
                           .bind_static(o + 14, i.currency)
                           .bind(o + 15, i.exchange_rate)
                           .bind(o + 16, bool_column(i.reverse_charge))
                           .bind(o + 17, bool_column(i.cash_vat))
                           .bind_static(o + 18, i.subtotal_amount)
                           .bind_static(o + 19, i.vat_amount)
                           .bind_static(o + 20, i.total_amount);
                       bind_staging_verdict(st, o + 21, v)
                           .bind_static(o + 25, v.partner_matched)
                           .bind_static(o + 26, v.partner_staging);
                     });
  // The lines after all invoices, in the same order.
  std::vector<std::pair<const StagedInvoice*, const StagedInvoiceLine*>> lines;
  for (const auto& i : parsed.invoices) {
    for (const auto& l : i.lines) lines.emplace_back(&i, &l);
  }
  insert_staged_rows(*conn, kStagingInsertLine, 16, lines.size(),
                     [&](db::Statement& st, std::size_t k, int o) {
                       const auto& [i, l] = lines[k];
                       st.bind_static(o + 1, l->id)
                           .bind_static(o + 2, i->id)
                           .bind(o + 3, static_cast<std::int64_t>(l->position))
                           .bind_static(o + 4, l->name)
                           .bind_static(o + 5, l->description)
                           .bind_static(o + 6, l->product_code)
                           .bind_static(o + 7, l->quantity)
                           .bind_static(o + 8, l->unit)
                           .bind_static(o + 9, l->unit_price)
                           .bind_static(o + 10, l->vat_rate)
                           .bind_static(o + 11, l->vat_category)
                           .bind_static(o + 12, l->subtotal_amount)
                           .bind_static(o + 13, l->vat_amount)
                           .bind_static(o + 14, l->total_amount)
                           .bind_static(o + 15, l->account_code)
                           .bind_static(o + 16, l->warehouse);
                     });
  if (column_map) {
    auto st = conn->prepare(kSetColumnMap);
    st.bind(1, column_map->dump()).bind(2, batch_id);
    st.exec();
  }
  tx.commit();
  return batch_id;
}

ImportPreview preview_import_batch(db::Pool& pool, const std::string& batch_id) {
  auto conn = pool.acquire();
  ImportPreview preview;
  preview.counts = count_staging_resolutions(*conn, batch_id);
  preview.sample_contacts = samples(*conn, kPreviewContacts, batch_id,
                                    {"id", "resolution", "legal_name", "cui_canonical", "error"});
  preview.sample_products = samples(*conn, kPreviewProducts, batch_id,
                                    {"id", "resolution", "name", "code", "barcode", "error"});
  preview.sample_accounts = samples(*conn, kPreviewAccounts, batch_id,
                                    {"id", "resolution", "account_code", "account_name", "error"});
  preview.sample_invoices =
      samples(*conn, kPreviewInvoices, batch_id,
              {"id", "resolution", "direction", "series", "issue_date", "total_amount", "error"});
  return preview;
}

ImportCommitResult commit_import_batch(db::Pool& pool, const std::string& batch_id) {
  auto conn = pool.acquire();
  // Every savepoint keeps a statement journal: in memory, beside a cache that holds
  // the batch's pages.
  db::BulkWriteRoom room(*conn);
  db::Transaction tx(*conn);
  resolve_import_batch(*conn, batch_id);
  const auto company_id = query_id(*conn, kBatchCompany, {batch_id});
  if (!company_id) throw AppError::not_found();
  ImportCommitResult result;
  result.batch_id = batch_id;
  commit_accounts(*conn, batch_id, *company_id, result);
  commit_contacts(*conn, batch_id, *company_id, result);
  commit_products(*conn, batch_id, *company_id, result);
  InvoiceContext cx{*conn, batch_id, *company_id, {}, result, {}};
  commit_invoices(cx);
  const std::int64_t now = util::unix_seconds_now();
  auto st = conn->prepare(kFinishBatch);
  st.bind(1, batch_id)
      .bind(2, now)
      .bind(3, counts_json(count_staging_resolutions(*conn, batch_id)));
  st.exec();
  tx.commit();
  return result;
}

}  // namespace tovanel::import
