#include "db/import/staging.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/invoices/invoices.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

// ---- statements -----------------------------------------------------------------------

constexpr const char* kInsertBatch =
    "INSERT INTO import_batch (id, company_id, source, source_label, status, created_at) "
    "VALUES (?1, ?2, ?3, ?4, 'PARSED', ?5)";
constexpr const char* kSetColumnMap = "UPDATE import_batch SET column_map = ?1 WHERE id = ?2";
constexpr const char* kBatchCompany = "SELECT company_id FROM import_batch WHERE id = ?1";
constexpr const char* kFinishBatch =
    "UPDATE import_batch SET status = 'COMMITTED', committed_at = ?2, counts_json = ?3 WHERE "
    "id = ?1";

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

constexpr const char* kCompanyCui = "SELECT cui FROM companies WHERE id = ?1";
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
constexpr const char* kNamelessContact =
    "SELECT id FROM contacts WHERE company_id = ?1 AND (cui IS NULL OR cui = '') AND "
    "legal_name = ?2 LIMIT 1";
constexpr const char* kContactCui = "SELECT cui FROM contacts WHERE id = ?1 LIMIT 1";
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

constexpr const char* kContactTable = "import_staging_contact";
constexpr const char* kProductTable = "import_staging_product";
constexpr const char* kAccountTable = "import_staging_account";
constexpr const char* kInvoiceTable = "import_staging_invoice";

// ---- the kinds' tables of columns -------------------------------------------------------

using Type = StagedColumn::Type;

constexpr StagedColumn kAccountColumns[] = {
    {"account_code"}, {"account_name"}, {"account_class", Type::Integer}};
constexpr StagedColumn kContactColumns[] = {{"contact_type"},
                                            {"cui_canonical"},
                                            {"legal_name"},
                                            {"country"},
                                            {"vat_payer", Type::Integer},
                                            {"is_individual", Type::Integer},
                                            {"address"},
                                            {"city"},
                                            {"county"},
                                            {"email"},
                                            {"phone"}};
constexpr StagedColumn kProductColumns[] = {
    {"name"},     {"unit"},         {"unit_price"},
    {"vat_rate"}, {"vat_category"}, {"code"},
    {"barcode"},  {"stock_qty"},    {"is_service", Type::Integer}};
constexpr StagedColumn kInvoiceColumns[] = {{"direction"},
                                            {"partner_matched_id"},
                                            {"partner_staging_id"},
                                            {"partner_name"},
                                            {"series"},
                                            {"issue_date"},
                                            {"exchange_rate", Type::Real},
                                            {"currency"},
                                            {"total_amount"},
                                            {"vat_amount"},
                                            {"subtotal_amount"},
                                            {"due_date"},
                                            {"number"},
                                            {"full_number"},
                                            {"raw_json"},
                                            {"partner_cui_canonical"}};

// ---- the staged rows' tables of columns ------------------------------------------------

// A field of a staged record and the column of its staging table it is written to.
template <class Row>
struct StagedField {
  using Member = std::variant<std::string Row::*, std::optional<std::string> Row::*,
                              std::optional<bool> Row::*, std::int32_t Row::*,
                              std::optional<std::int32_t> Row::*, std::optional<double> Row::*>;
  const char* column;
  Member member;
};

// Each kind's own columns, written after the row's id and its batch and before its verdict.
const StagedField<StagedContact> kContactFields[] = {
    {"source", &StagedContact::source},
    {"raw_json", &StagedContact::raw_json},
    {"source_code", &StagedContact::source_code},
    {"contact_type", &StagedContact::contact_type},
    {"cui_raw", &StagedContact::cui_raw},
    {"cui_canonical", &StagedContact::cui_canonical},
    {"legal_name", &StagedContact::legal_name},
    {"vat_payer", &StagedContact::vat_payer},
    {"is_individual", &StagedContact::is_individual},
    {"address", &StagedContact::address},
    {"city", &StagedContact::city},
    {"county", &StagedContact::county},
    {"country", &StagedContact::country},
    {"email", &StagedContact::email},
    {"phone", &StagedContact::phone},
};
const StagedField<StagedProduct> kProductFields[] = {
    {"source", &StagedProduct::source},
    {"raw_json", &StagedProduct::raw_json},
    {"source_code", &StagedProduct::source_code},
    {"name", &StagedProduct::name},
    {"unit", &StagedProduct::unit},
    {"unit_price", &StagedProduct::unit_price},
    {"vat_rate", &StagedProduct::vat_rate},
    {"vat_category", &StagedProduct::vat_category},
    {"code", &StagedProduct::code},
    {"barcode", &StagedProduct::barcode},
    {"stock_qty", &StagedProduct::stock_qty},
    {"is_service", &StagedProduct::is_service},
};
const StagedField<StagedAccount> kAccountFields[] = {
    {"source", &StagedAccount::source},
    {"raw_json", &StagedAccount::raw_json},
    {"account_code", &StagedAccount::account_code},
    {"synthetic_code", &StagedAccount::synthetic_code},
    {"analytic_suffix", &StagedAccount::analytic_suffix},
    {"account_name", &StagedAccount::account_name},
    {"account_class", &StagedAccount::account_class},
};
const StagedField<StagedInvoice> kInvoiceFields[] = {
    {"source", &StagedInvoice::source},
    {"raw_json", &StagedInvoice::raw_json},
    {"direction", &StagedInvoice::direction},
    {"external_id", &StagedInvoice::external_id},
    {"partner_cui_canonical", &StagedInvoice::partner_cui_canonical},
    {"partner_name", &StagedInvoice::partner_name},
    {"series", &StagedInvoice::series},
    {"number", &StagedInvoice::number},
    {"full_number", &StagedInvoice::full_number},
    {"issue_date", &StagedInvoice::issue_date},
    {"due_date", &StagedInvoice::due_date},
    {"currency", &StagedInvoice::currency},
    {"exchange_rate", &StagedInvoice::exchange_rate},
    {"reverse_charge", &StagedInvoice::reverse_charge},
    {"cash_vat", &StagedInvoice::cash_vat},
    {"subtotal_amount", &StagedInvoice::subtotal_amount},
    {"vat_amount", &StagedInvoice::vat_amount},
    {"total_amount", &StagedInvoice::total_amount},
};
// A line's columns after its id and its invoice's.
const StagedField<StagedInvoiceLine> kLineFields[] = {
    {"position", &StagedInvoiceLine::position},
    {"name", &StagedInvoiceLine::name},
    {"description", &StagedInvoiceLine::description},
    {"product_code", &StagedInvoiceLine::product_code},
    {"quantity", &StagedInvoiceLine::quantity},
    {"unit", &StagedInvoiceLine::unit},
    {"unit_price", &StagedInvoiceLine::unit_price},
    {"vat_rate", &StagedInvoiceLine::vat_rate},
    {"vat_category", &StagedInvoiceLine::vat_category},
    {"subtotal_amount", &StagedInvoiceLine::subtotal_amount},
    {"vat_amount", &StagedInvoiceLine::vat_amount},
    {"total_amount", &StagedInvoiceLine::total_amount},
    {"account_code", &StagedInvoiceLine::account_code},
    {"warehouse", &StagedInvoiceLine::warehouse},
};
constexpr const char* kLineTable = "import_staging_invoice_line";

// ---- helpers --------------------------------------------------------------------------

std::optional<std::string> query_id(Connection& conn, const char* sql,
                                    std::initializer_list<std::string> params) {
  auto st = conn.cached(sql);
  int i = 0;
  for (const auto& p : params) st.bind(++i, p);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

bool blank(const std::optional<std::string>& text) { return !text || util::trim(*text).empty(); }

std::optional<int> bool_column(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? 1 : 0;
}

enum class RowUpdate { Resolution, Error, MatchedOfRow };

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
      // By the row's own number, read beside it: spares a search of the text key per row.
      out[{t, RowUpdate::MatchedOfRow}] =
          fmt::format("UPDATE {} SET matched_id = ?2 WHERE rowid = ?1", t);
    }
    return out;
  }();
  return texts.at({table, kind});
}

void mark_staging_error(Connection& conn, const char* table, const std::string& id,
                        const std::string& message) {
  auto st = conn.cached(row_sql(table, RowUpdate::Error));
  st.bind(1, id).bind(2, message);
  st.exec();
}

// One row's work (or one group's) inside the commit transaction: undone alone when it fails.
class StagingRowSavepoint {
 public:
  explicit StagingRowSavepoint(Connection& conn) : conn_(conn) { run(kSavepoint); }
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

  Connection& conn_;
  bool done_ = false;
};

// A savepoint costs more than a row's own writes, so rows run in groups under one.
constexpr std::size_t kStagingGroupRows = 64;

// Staged rows go in kStagingRowsPerInsert to a statement: a statement's own start and end
// (its cursors, its journal, the checks at its close) cost as much as the row it writes.
constexpr std::size_t kStagingRowsPerInsert = 32;

// Writes rows 0..count-1 with `head` (an insert up to VALUES) of `columns` columns;
// `bind_row(st, k, offset)` binds row k's values to parameters offset+1..offset+columns.
template <class BindRow>
void insert_rows(Connection& conn, std::string_view head, int columns, std::size_t count,
                 BindRow bind_row) {
  std::optional<Statement> full;
  for (std::size_t begin = 0; begin < count; begin += kStagingRowsPerInsert) {
    const std::size_t rows = std::min(kStagingRowsPerInsert, count - begin);
    std::optional<Statement> tail;
    if (rows == kStagingRowsPerInsert && !full)
      full.emplace(conn.prepare(insert_rows_sql(head, columns, rows)));
    if (rows != kStagingRowsPerInsert)
      tail.emplace(conn.prepare(insert_rows_sql(head, columns, rows)));
    Statement& st = tail ? *tail : *full;
    st.reset_for_rebind();
    for (std::size_t r = 0; r < rows; ++r) {
      bind_row(st, begin + r, static_cast<int>(r) * columns);
    }
    st.exec();
  }
}

// The verdict's four columns as every staged table holds them, from parameter `first`.
Statement& bind_staging_verdict(Statement& st, int first, const StagingVerdict& v) {
  return st.bind_static(first, v.key)
      .bind_static(first + 1, v.matched)
      .bind_static(first + 2, v.resolution)
      .bind_static(first + 3, v.error);
}

template <class Row, std::size_t N>
void bind_fields(Statement& st, int first, const Row& row, const StagedField<Row> (&fields)[N]) {
  int at = first;
  for (const auto& f : fields) {
    std::visit(
        [&](auto member) {
          const auto& v = row.*member;
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::optional<bool>>) {
            st.bind(at, bool_column(v));
          } else if constexpr (std::is_same_v<V, std::int32_t>) {
            st.bind(at, static_cast<std::int64_t>(v));
          } else if constexpr (std::is_same_v<V, std::optional<std::int32_t>>) {
            st.bind(at, v ? std::optional<std::int64_t>(*v) : std::nullopt);
          } else if constexpr (std::is_same_v<V, std::optional<double>>) {
            st.bind(at, v);
          } else {
            st.bind_static(at, v);
          }
        },
        f.member);
    ++at;
  }
}

// "INSERT INTO <table> (<before>, <fields>, <after>) VALUES ", the head insert_rows takes.
template <class Row, std::size_t N>
std::string staged_insert_head(const char* table, std::initializer_list<const char*> before,
                               const StagedField<Row> (&fields)[N],
                               std::initializer_list<const char*> after) {
  std::vector<std::string_view> names(before.begin(), before.end());
  for (const auto& f : fields) names.push_back(f.column);
  names.insert(names.end(), after.begin(), after.end());
  return fmt::format("INSERT INTO {} ({}) VALUES ", table, fmt::join(names, ", "));
}

// Writes a kind's staged rows, each with its verdict; the invoices' also with their partner.
// Each record type has one table, so its statement's head is made once.
template <class Row, std::size_t N, class ToResolve>
void insert_staged_kind(Connection& conn, const char* table, const StagedField<Row> (&fields)[N],
                        const std::string& batch_id, const std::vector<Row>& rows,
                        const std::vector<ToResolve>& verdicts) {
  constexpr bool kPartner = std::is_same_v<Row, StagedInvoice>;
  static const std::string head =
      kPartner ? staged_insert_head(table, {"id", "batch_id"}, fields,
                                    {"dedup_key", "matched_id", "resolution", "error",
                                     "partner_matched_id", "partner_staging_id"})
               : staged_insert_head(table, {"id", "batch_id"}, fields,
                                    {"dedup_key", "matched_id", "resolution", "error"});
  const int own = 2 + static_cast<int>(N);
  const int columns = own + 4 + (kPartner ? 2 : 0);
  insert_rows(conn, head, columns, rows.size(), [&](Statement& st, std::size_t k, int o) {
    st.bind_static(o + 1, rows[k].id).bind_static(o + 2, batch_id);
    bind_fields(st, o + 3, rows[k], fields);
    const auto& v = verdicts[k].verdict;
    bind_staging_verdict(st, o + own + 1, v);
    if constexpr (kPartner) {
      st.bind_static(o + own + 5, v.partner_matched).bind_static(o + own + 6, v.partner_staging);
    }
  });
}

// The stored verdict columns, read after the row's own columns from `first`.
StagingVerdict stored_verdict(const Statement& st, int first) {
  StagingVerdict v;
  v.key = st.optional_text(first);
  v.matched = st.optional_text(first + 1);
  v.resolution = st.text(first + 2);
  v.error = st.optional_text(first + 3);
  return v;
}

// Calls `read` with each of the batch's rows that `sql` selects, in insertion order.
template <class Read>
void for_each_staged_row(Connection& conn, std::string_view sql, const std::string& batch_id,
                         Read read) {
  auto st = conn.prepare(sql);
  st.bind(1, batch_id);
  while (st.step()) read(st);
}

// `sql`: the table's update of the verdict columns (an invoice's partner ones after them).
template <class Row>
void write_changed(Connection& conn, std::string_view sql, const std::vector<Row>& rows) {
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

ResolutionCounts count_table(Connection& conn, const char* table, const std::string& batch_id) {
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
std::vector<util::Json> samples(Connection& conn, const char* sql, const std::string& batch_id,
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

}  // namespace

const StagedKind kStagedAccounts{kAccountTable, "account", kAccountColumns, "account_code",
                                 "account_code is required"};
const StagedKind kStagedContacts{kContactTable, "contact", kContactColumns, "legal_name",
                                 "legal_name is required"};
const StagedKind kStagedProducts{kProductTable, "product", kProductColumns, "name",
                                 "name is required"};
const StagedKind kStagedInvoices{kInvoiceTable, "invoice", kInvoiceColumns, nullptr, nullptr};

// ---- the batch and its staged rows ------------------------------------------------------

std::string insert_import_batch(Connection& conn, const std::string& company_id,
                                const std::string& source) {
  const std::string batch_id = util::uuid_v7();
  auto st = conn.prepare(kInsertBatch);
  st.bind(1, batch_id)
      .bind(2, company_id)
      .bind(3, source)
      .bind(4, source + " import")
      .bind(5, util::unix_seconds_now());
  st.exec();
  return batch_id;
}

void set_import_column_map(Connection& conn, const std::string& batch_id,
                           const std::string& column_map_json) {
  auto st = conn.prepare(kSetColumnMap);
  st.bind(1, column_map_json).bind(2, batch_id);
  st.exec();
}

std::optional<std::string> import_batch_company(Connection& conn, const std::string& batch_id) {
  return query_id(conn, kBatchCompany, {batch_id});
}

void finish_import_batch(Connection& conn, const std::string& batch_id,
                         const std::string& counts_json) {
  auto st = conn.prepare(kFinishBatch);
  st.bind(1, batch_id).bind(2, util::unix_seconds_now()).bind(3, counts_json);
  st.exec();
}

void insert_staged_rows(Connection& conn, const std::string& batch_id, const StagedBatchRows& rows,
                        const BatchToResolve& verdicts) {
  insert_staged_kind(conn, kContactTable, kContactFields, batch_id, rows.contacts,
                     verdicts.contacts);
  insert_staged_kind(conn, kProductTable, kProductFields, batch_id, rows.products,
                     verdicts.products);
  insert_staged_kind(conn, kAccountTable, kAccountFields, batch_id, rows.accounts,
                     verdicts.accounts);
  insert_staged_kind(conn, kInvoiceTable, kInvoiceFields, batch_id, rows.invoices,
                     verdicts.invoices);
  // The lines after all invoices, in the same order.
  std::vector<std::pair<const StagedInvoice*, const StagedInvoiceLine*>> lines;
  for (const auto& i : rows.invoices) {
    for (const auto& l : i.lines) lines.emplace_back(&i, &l);
  }
  static const std::string head =
      staged_insert_head(kLineTable, {"id", "invoice_staging_id"}, kLineFields, {});
  const int columns = 2 + static_cast<int>(std::size(kLineFields));
  insert_rows(conn, head, columns, lines.size(), [&](Statement& st, std::size_t k, int o) {
    const auto& [i, l] = lines[k];
    st.bind_static(o + 1, l->id).bind_static(o + 2, i->id);
    bind_fields(st, o + 3, *l, kLineFields);
  });
}

BatchToResolve read_rows_to_resolve(Connection& conn, const std::string& batch_id) {
  BatchToResolve batch;
  for_each_staged_row(conn, kResolveContacts, batch_id, [&](const Statement& st) {
    auto& row = batch.contacts.emplace_back();
    row.id = st.text(0);
    row.cui = st.optional_text(1);
    row.stored = row.verdict = stored_verdict(st, 2);
  });
  for_each_staged_row(conn, kResolveProducts, batch_id, [&](const Statement& st) {
    auto& row = batch.products.emplace_back();
    row.id = st.text(0);
    row.barcode = st.optional_text(1);
    row.code = st.optional_text(2);
    row.name = st.optional_text(3);
    row.unit = st.optional_text(4);
    row.stored = row.verdict = stored_verdict(st, 5);
  });
  for_each_staged_row(conn, kResolveAccounts, batch_id, [&](const Statement& st) {
    auto& row = batch.accounts.emplace_back();
    row.id = st.text(0);
    row.code = util::trim(st.text(1));
    row.analytic = !blank(st.optional_text(2));
    row.stored = row.verdict = stored_verdict(st, 3);
  });
  for_each_staged_row(conn, kResolveInvoices, batch_id, [&](const Statement& st) {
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

void write_changed_verdicts(Connection& conn, const BatchToResolve& batch) {
  write_changed(conn, row_sql(kContactTable, RowUpdate::Resolution), batch.contacts);
  write_changed(conn, row_sql(kProductTable, RowUpdate::Resolution), batch.products);
  write_changed(conn, row_sql(kAccountTable, RowUpdate::Resolution), batch.accounts);
  write_changed(conn, kInvoiceVerdict, batch.invoices);
}

BatchResolutionCounts count_staging_resolutions(Connection& conn, const std::string& batch_id) {
  return {count_table(conn, kContactTable, batch_id), count_table(conn, kProductTable, batch_id),
          count_table(conn, kAccountTable, batch_id), count_table(conn, kInvoiceTable, batch_id)};
}

StagingSamples staging_samples(Connection& conn, const std::string& batch_id) {
  StagingSamples out;
  out.contacts = samples(conn, kPreviewContacts, batch_id,
                         {"id", "resolution", "legal_name", "cui_canonical", "error"});
  out.products = samples(conn, kPreviewProducts, batch_id,
                         {"id", "resolution", "name", "code", "barcode", "error"});
  out.accounts = samples(conn, kPreviewAccounts, batch_id,
                         {"id", "resolution", "account_code", "account_name", "error"});
  out.invoices =
      samples(conn, kPreviewInvoices, batch_id,
              {"id", "resolution", "direction", "series", "issue_date", "total_amount", "error"});
  return out;
}

// ---- the company's records a verdict is looked up in ------------------------------------

std::string company_cui_text(Connection& conn, const std::string& company_id) {
  auto st = conn.prepare(kCompanyCui);
  st.bind(1, company_id);
  if (!st.step()) throw AppError::not_found();
  return st.text(0);
}

std::vector<std::pair<std::string, std::string>> contacts_with_cui(Connection& conn,
                                                                   const std::string& company_id) {
  std::vector<std::pair<std::string, std::string>> out;
  auto st = conn.prepare(kContactsWithCui);
  st.bind(1, company_id);
  while (st.step()) out.emplace_back(st.text(0), st.text(1));
  return out;
}

std::optional<std::string> find_product_id(Connection& conn, const std::string& company_id,
                                           ProductKey by, const std::string& key,
                                           const std::string& unit) {
  switch (by) {
    case ProductKey::Barcode:
      return query_id(conn, kProductByBarcode, {company_id, key});
    case ProductKey::Code:
      return query_id(conn, kProductByCode, {company_id, key});
    case ProductKey::NameUnit:
      return query_id(conn, kProductByNameUnit, {company_id, key, unit});
  }
  return std::nullopt;
}

std::optional<std::string> find_account_id(Connection& conn, const std::string& company_id,
                                           const std::string& account_code) {
  return query_id(conn, kAccountByCode, {company_id, account_code});
}

std::optional<std::string> find_issued_id(Connection& conn, const std::string& company_id,
                                          const std::string& series, std::int64_t number) {
  auto st = conn.cached(kIssuedBySeriesNumber);
  st.bind(1, company_id).bind(2, series).bind(3, number);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

std::optional<std::string> find_received_by_download_id(Connection& conn,
                                                        const std::string& company_id,
                                                        const std::string& download_id) {
  return query_id(conn, kReceivedByDownloadId, {company_id, download_id});
}

std::optional<std::string> find_received_by_number(Connection& conn, const std::string& company_id,
                                                   const std::string& number,
                                                   const std::array<std::string, 3>& issuer_codes,
                                                   SeriesMatch series_match,
                                                   const std::string& series) {
  const auto& [a, b, c] = issuer_codes;
  switch (series_match) {
    case SeriesMatch::Any:
      return query_id(conn, kReceivedAny, {company_id, number, a, b, c});
    case SeriesMatch::Same:
      return query_id(conn, kReceivedSame, {company_id, number, a, b, c, series});
    case SeriesMatch::Empty:
      return query_id(conn, kReceivedEmpty, {company_id, number, a, b, c});
  }
  return std::nullopt;
}

// ---- what the commit of invoices reads besides their rows -------------------------------

std::unordered_map<std::string, ProductVat> staged_product_vat(Connection& conn,
                                                               const std::string& batch_id) {
  std::unordered_map<std::string, ProductVat> out;
  for_each_staged_row(conn, kStagedProductVat, batch_id, [&](const Statement& st) {
    const auto code = st.optional_text(0);
    if (blank(code)) return;
    out.emplace(util::trim(*code), ProductVat{st.optional_text(1), st.optional_text(2)});
  });
  return out;
}

StagedLinesByInvoice staged_lines_to_commit(Connection& conn, const std::string& batch_id) {
  StagedLinesByInvoice out;
  for_each_staged_row(conn, kStagedLines, batch_id, [&](const Statement& st) {
    out[st.text(0)].push_back({st.int64(1), st.optional_text(2), st.optional_text(3),
                               st.optional_text(4), st.optional_text(5), st.optional_text(6),
                               st.optional_text(7), st.optional_text(8)});
  });
  for (auto& [id, lines] : out) {
    std::stable_sort(lines.begin(), lines.end(), [](const StagedLine& a, const StagedLine& b) {
      return a.position < b.position;
    });
  }
  return out;
}

std::optional<std::string> staged_contact_record(Connection& conn, const std::string& staging_id) {
  auto st = conn.cached(kStagedPartnerMatched);
  st.bind(1, staging_id);
  if (!st.step() || st.is_null(0)) return std::nullopt;
  return st.text(0);
}

std::optional<std::string> nameless_contact_id(Connection& conn, const std::string& company_id,
                                               const std::string& legal_name) {
  return query_id(conn, kNamelessContact, {company_id, legal_name});
}

std::string contact_cui(Connection& conn, const std::string& contact_id) {
  auto st = conn.cached(kContactCui);
  st.bind(1, contact_id);
  return st.step() ? st.text(0) : std::string();
}

std::string insert_imported_issued(Connection& conn, const ImportedIssued& invoice,
                                   const std::vector<ExactLineInput>& lines,
                                   const InvoiceTotals& totals) {
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  NewInvoiceRow row;
  row.id = id;
  row.company_id = invoice.company_id;
  row.contact_id = invoice.contact_id;
  row.series = invoice.series;
  row.number = invoice.number;
  row.full_number = invoice.full_number;  // as the other program numbered it
  row.issue_date = invoice.issue_date;
  row.due_date = invoice.due_date;
  row.currency = invoice.currency;
  row.exchange_rate = invoice.exchange_rate;
  row.subtotal = totals.subtotal;
  row.vat = totals.vat;
  row.total = totals.total;
  row.now = now;
  insert_invoice_row(conn, row);
  auto line_st = conn.cached(kInsertIssuedLine);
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
  auto ev = conn.cached(kInsertIssuedEvent);
  ev.bind(1, util::uuid_v7()).bind(2, id).bind(3, invoice.event_text).bind(4, now);
  ev.exec();
  return id;
}

std::string insert_imported_received(Connection& conn, const ImportedReceived& invoice) {
  const std::string id = util::uuid_v7();
  auto st = conn.cached(kInsertReceived);
  st.bind(1, id)
      .bind(2, invoice.company_id)
      .bind(3, invoice.download_id)
      .bind(4, invoice.issuer_cui)
      .bind(5, invoice.issuer_name)
      .bind(6, invoice.series)
      .bind(7, invoice.number)
      .bind(8, invoice.total)
      .bind(9, invoice.net)
      .bind(10, invoice.vat)
      .bind(11, invoice.currency)
      .bind(12, invoice.exchange_rate)
      .bind(13, invoice.issue_date)
      .bind(14, invoice.xml_path)
      .bind(15, util::unix_seconds_now());
  st.exec();
  return id;
}

// ---- the commit path, one for every kind ------------------------------------------------

StagedRow::StagedRow(const StagedKind& kind, std::string id, std::string resolution,
                     std::int64_t rowid, std::vector<Value> values)
    : kind_(&kind),
      id_(std::move(id)),
      resolution_(std::move(resolution)),
      rowid_(rowid),
      values_(std::move(values)) {}

const StagedRow::Value& StagedRow::value(std::string_view column) const {
  for (std::size_t i = 0; i < kind_->columns.size(); ++i) {
    if (column == kind_->columns[i].name) return values_[i];
  }
  throw AppError::other(fmt::format("{} has no column {}", kind_->table, column));
}

std::optional<std::string> StagedRow::text(std::string_view column) const {
  const auto* v = std::get_if<std::string>(&value(column));
  return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::optional<std::int64_t> StagedRow::integer(std::string_view column) const {
  const auto* v = std::get_if<std::int64_t>(&value(column));
  return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

std::optional<bool> StagedRow::flag(std::string_view column) const {
  const auto v = integer(column);
  return v ? std::optional<bool>(*v != 0) : std::nullopt;
}

std::optional<double> StagedRow::real(std::string_view column) const {
  const auto* v = std::get_if<double>(&value(column));
  return v ? std::optional<double>(*v) : std::nullopt;
}

namespace {

std::vector<StagedRow> read_staged_rows(Connection& conn, const StagedKind& kind,
                                        const std::string& batch_id) {
  std::string columns;
  for (const auto& c : kind.columns) columns += fmt::format(", {}", c.name);
  const std::string sql =
      fmt::format("SELECT id, resolution, rowid{} FROM {} WHERE batch_id = ?1 ORDER BY rowid",
                  columns, kind.table);
  std::vector<StagedRow> out;
  for_each_staged_row(conn, sql, batch_id, [&](const Statement& st) {
    std::vector<StagedRow::Value> values;
    values.reserve(kind.columns.size());
    for (std::size_t i = 0; i < kind.columns.size(); ++i) {
      const int at = static_cast<int>(i) + 3;
      if (st.is_null(at)) {
        values.emplace_back();
      } else if (kind.columns[i].type == Type::Integer) {
        values.emplace_back(st.int64(at));
      } else if (kind.columns[i].type == Type::Real) {
        values.emplace_back(st.real(at));
      } else {
        values.emplace_back(st.text(at));
      }
    }
    out.emplace_back(kind, st.text(0), st.text(1), st.int64(2), std::move(values));
  });
  return out;
}

}  // namespace

void commit_staged_kind(Connection& conn, const StagedKind& kind, const std::string& batch_id,
                        StagedCommitCounts& counts, std::vector<std::string>& errors,
                        const StagedCreate& create) {
  // Read whole before the first write: the commit writes into the rows it walks.
  const std::vector<StagedRow> rows = read_staged_rows(conn, kind, batch_id);
  // Inside a group's savepoint a refusal only reports itself (the group is undone and run
  // again); alone under its own savepoint a refusal undoes and marks the row.
  const auto commit_row = [&](const StagedRow& row, bool alone) {
    if (row.resolution() == "MATCH") {
      ++counts.matched;
      return true;
    }
    if (row.resolution() != "NEW") {
      ++counts.skipped;
      return true;
    }
    if (kind.required && blank(row.text(kind.required))) {
      mark_staging_error(conn, kind.table, row.id(), kind.required_text);
      ++counts.errors;
      return true;
    }
    std::optional<StagingRowSavepoint> sp;
    if (alone) sp.emplace(conn);
    std::optional<StagedRefusal> refusal;
    StagedRecord record;
    try {
      record = create(row);
    } catch (const StagedRefusal& r) {
      refusal = r;
    } catch (const AppError& e) {
      const std::string text = format_app_error(e);
      refusal = StagedRefusal{text, text};
    }
    if (refusal) {
      if (!sp) return false;
      sp->rollback();
      mark_staging_error(conn, kind.table, row.id(), refusal->stored);
      if (refusal->listed) {
        errors.push_back(fmt::format("{} staging {}: {}", kind.label, row.id(), *refusal->listed));
      }
      ++counts.errors;
      return true;
    }
    if (sp) sp->release();
    auto st = conn.cached(row_sql(kind.table, RowUpdate::MatchedOfRow));
    st.bind(1, row.rowid()).bind(2, record.id);
    st.exec();
    if (record.created) {
      ++counts.created;
    } else {
      ++counts.matched;
    }
    return true;
  };
  for (std::size_t begin = 0; begin < rows.size(); begin += kStagingGroupRows) {
    const std::size_t end = std::min(rows.size(), begin + kStagingGroupRows);
    const StagedCommitCounts before = counts;
    const std::size_t errors_before = errors.size();
    bool refused = false;
    {
      StagingRowSavepoint group(conn);
      for (std::size_t k = begin; k < end && !refused; ++k) refused = !commit_row(rows[k], false);
      if (!refused) {
        group.release();
        continue;
      }
      group.rollback();
    }
    counts = before;
    errors.resize(errors_before);
    for (std::size_t k = begin; k < end; ++k) commit_row(rows[k], true);
  }
}

}  // namespace tovanel::db
