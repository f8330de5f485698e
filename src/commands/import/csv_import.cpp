#include "commands/import/csv_import.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/lines.hpp"
#include "db/partners/contacts.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel {

TOVANEL_JSON_RECORD(CsvImportResult, imported, errors)

namespace {

using util::Decimal;

// The sample codes carry valid check digits and the rate is the one in force for the
// sample's date, so the sample line imports as it stands.
constexpr std::string_view kInvoicesTemplate =
    "company_cui;customer_cui;customer_name;series;number;issue_date;due_date;item_name;qty;unit;"
    "unit_price;vat_rate\n"
    "RO12345674;RO87654329;Client Exemplu SRL;FACT;1;2026-01-15;2026-02-14;Servicii "
    "consultanta;1;buc;1000.00;21\n";
constexpr std::string_view kContactsTemplate =
    "type;cui;name;address;city;county;email;phone\n"
    "CUSTOMER;RO87654329;Client Exemplu SRL;Str. Exemplu nr. 1;Cluj-Napoca;CJ;"
    "contact@clientexemplu.ro;+40722000000\n";

constexpr std::size_t kMaxRecords = 50000;

constexpr const char* kUnclosedQuote = "ghilimele neînchise";
constexpr const char* kAfterQuote = "caracter neașteptat după ghilimelele de închidere";

constexpr const char* kHeaderUnreadable = "Eroare citire header CSV: {}";
constexpr const char* kCsvImportMissingColumn = "Coloana CSV obligatorie '{}' lipsește din header.";
constexpr const char* kTooManyRows =
    "Fișier CSV prea mare (peste {} de rânduri) — împărțiți-l în fișiere mai mici.";
constexpr const char* kRowParse = "Linia {}: eroare parsare CSV: {}";
constexpr const char* kNoCompanyCui =
    "Linia {}: coloana 'company_cui' este obligatorie pentru a verifica proprietatea facturii.";
constexpr const char* kCsvImportOtherCompany =
    "Linia {}: company_cui '{}' nu corespunde cu compania activă ({}).";
constexpr const char* kBadCustomerCui = "Linia {}: CUI client '{}' are cifra de control invalidă.";
constexpr const char* kOwnCompanyCustomer =
    "Linia {}: Nu puteți adăuga propria companie ca și contact.";
constexpr const char* kBadNumber = "Linia {}: număr factură invalid '{}'";
constexpr const char* kCsvImportBadIssueDate =
    "Linia {}: data emiterii invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr const char* kCsvImportBadDueDate =
    "Linia {}: data scadenței invalidă: '{}' — folosiți o dată calendaristică reală "
    "(AAAA-LL-ZZ).";
constexpr const char* kBadQuantity = "Linia {}: cantitate invalidă '{}'";
constexpr const char* kBadPrice = "Linia {}: preț unitar invalid '{}'";
constexpr const char* kBadRate = "Linia {}: cotă TVA invalidă '{}'";
constexpr const char* kCsvImportRateNotAllowed =
    "Linia {}: cotă TVA invalidă '{}'. Valori permise: {}.";
constexpr const char* kZeroNeedsCategory =
    "Linia {}: pentru cota 0%, coloana 'vat_category' este obligatorie. Folosiți Z (cota zero), "
    "E (scutit), AE (taxare inversă), K (intracomunitar), G (export), sau O (în afara sferei).";
constexpr const char* kStandardNotZero = "Linia {}: categoria S (standard) nu poate avea cota 0.";
constexpr const char* kCategoryNeedsZero = "Linia {}: categoria '{}' trebuie să aibă cota 0.";
constexpr const char* kUnknownCategory =
    "Linia {}: categorie TVA necunoscută '{}'. Permise: S, Z, E, AE, K, G, O.";
constexpr const char* kCsvImportBadPaymentMeans =
    "Linia {}: cod metodă plată invalid '{}'. Permise: 10, 20, 30, 42, 48, 49, 57, 58, 59.";
constexpr const char* kRowRule = "Linia {}: {}";
constexpr const char* kTransaction = "Linia {}: eroare tranzacție: {}";
constexpr const char* kContactDb = "Linia {}: eroare DB contact: {}";
constexpr const char* kContactCreate = "Linia {}: eroare creare contact: {}";
constexpr const char* kInvoiceInsert = "Linia {}: eroare inserare factură: {}";
constexpr const char* kLineInsert = "Linia {}: eroare inserare linie factură: {}";
constexpr const char* kSave = "Linia {}: eroare salvare factură: {}";

constexpr const char* kTooFewFields = "Linia {}: câmpuri insuficiente (minim 3 necesare)";
constexpr const char* kNoName = "Linia {}: numele este obligatoriu";
constexpr const char* kBadContactType =
    "Linia {}: tip contact invalid '{}'. Permise: CUSTOMER, SUPPLIER, BOTH.";
constexpr const char* kContactDbError = "Linia {}: eroare DB: {}";

constexpr std::array<std::string_view, 6> kZeroCategories = {"Z", "E", "AE", "K", "G", "O"};
constexpr std::array<std::string_view, 9> kPaymentMeans = {"10", "20", "30", "42", "48",
                                                           "49", "57", "58", "59"};

// A customer is the same partner whether its code was written with RO or without.
constexpr const char* kCustomerByCui =
    "SELECT id FROM contacts WHERE company_id = ?1 AND (cui = ?2 OR cui = 'RO' || ?2) "
    "ORDER BY created_at, id LIMIT 1";
constexpr const char* kCustomerByName =
    "SELECT id FROM contacts WHERE company_id = ?1 AND (cui IS NULL OR TRIM(cui) = '') "
    "AND legal_name = ?2 ORDER BY created_at, id LIMIT 1";
constexpr const char* kInsertLine =
    "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, unit_price, "
    "vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES (?1, ?2, 1, ?3, "
    "?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// Only the company's own series continues from its counter; never lowered.
constexpr const char* kRaiseCounter =
    "UPDATE companies SET last_invoice_number = ?1 WHERE id = ?2 AND invoice_series = ?3 "
    "AND last_invoice_number < ?1";

// ---- reading ------------------------------------------------------------------------------

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::vector<CsvRecord> read_csv_records(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRecord> out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    if (is_line_end(text[i])) {  // blank lines carry no record
      ++i;
      continue;
    }
    CsvRecord record;
    std::string field;
    bool done = false;
    while (!done) {
      if (i < n && text[i] == '"') {
        ++i;
        bool closed = false;
        while (i < n) {
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          field += text[i++];
        }
        if (!closed) {
          record.error = kUnclosedQuote;
          done = true;
          break;
        }
        if (i < n && text[i] != ';' && !is_line_end(text[i])) {
          record.error = kAfterQuote;
          while (i < n && !is_line_end(text[i])) ++i;
        }
      } else {
        while (i < n && text[i] != ';' && !is_line_end(text[i])) field += text[i++];
      }
      record.fields.push_back(std::move(field));
      field.clear();
      if (i < n && text[i] == ';') {
        ++i;
        continue;
      }
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
      done = true;
    }
    out.push_back(std::move(record));
  }
  return out;
}

namespace {

std::string csv_import_cell(const CsvRecord& record, std::optional<std::size_t> column) {
  if (!column || *column >= record.fields.size()) return {};
  return util::trim(record.fields[*column]);
}

std::size_t require_csv_column(const CsvRecord& header, std::string_view name) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (util::ascii_lower(util::trim(header.fields[i])) == name) return i;
  }
  throw AppError::validation(fmt::format(fmt::runtime(kCsvImportMissingColumn), name));
}

std::optional<std::size_t> optional_csv_column(const CsvRecord& header, std::string_view name) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (util::ascii_lower(util::trim(header.fields[i])) == name) return i;
  }
  return std::nullopt;
}

// Foreign codes (two letters other than RO) pass unchecked; every other code must be a
// valid Romanian one.
bool is_invalid_customer_cui(std::string_view text) {
  if (text.empty()) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (text.size() >= 2 && letter(text[0]) && letter(text[1]) &&
      util::ascii_upper(text.substr(0, 2)) != "RO") {
    return false;
  }
  return !util::validate_cui(text);
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto value = Decimal::parse(text);
  if (!value) return std::nullopt;
  const auto as_int = value->to_int64();
  if (!as_int || Decimal(*as_int) != *value) return std::nullopt;
  return as_int;
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

struct Columns {
  std::size_t company_cui, customer_cui, customer_name, series, number, issue_date, due_date,
      item_name, qty, unit, unit_price, vat_rate;
  std::optional<std::size_t> vat_category, payment_means_code;
};

Columns locate_columns(const CsvRecord& header) {
  Columns c{};
  c.company_cui = require_csv_column(header, "company_cui");
  c.customer_cui = require_csv_column(header, "customer_cui");
  c.customer_name = require_csv_column(header, "customer_name");
  c.series = require_csv_column(header, "series");
  c.number = require_csv_column(header, "number");
  c.issue_date = require_csv_column(header, "issue_date");
  c.due_date = require_csv_column(header, "due_date");
  c.item_name = require_csv_column(header, "item_name");
  c.qty = require_csv_column(header, "qty");
  c.unit = require_csv_column(header, "unit");
  c.unit_price = require_csv_column(header, "unit_price");
  c.vat_rate = require_csv_column(header, "vat_rate");
  c.vat_category = optional_csv_column(header, "vat_category");
  c.payment_means_code = optional_csv_column(header, "payment_means_code");
  return c;
}

struct CsvInvoiceRow {
  std::size_t line = 0;
  std::string customer_cui;
  std::string customer_name;
  std::string series;
  std::int64_t number = 0;
  std::string issue_date;
  std::string due_date;
  std::string item_name;
  std::string unit;
  std::string vat_category;
  std::string payment_means_code;
  db::InvoiceTotals totals;
};

// A row given up: its message, after the row's writes were rolled back.
struct RowFailure {
  std::string message;
};

template <typename... Args>
std::string row_message(const char* text, Args&&... args) {
  return fmt::format(fmt::runtime(text), std::forward<Args>(args)...);
}

// The row's checks in file order; the first failing one answers its message.
std::variant<CsvInvoiceRow, std::string> check_invoice_row(const CsvRecord& record,
                                                           std::size_t line, const Columns& col,
                                                           const db::Company& company,
                                                           const std::string& own_cui) {
  if (record.error) return row_message(kRowParse, line, *record.error);
  const std::string company_cell = csv_import_cell(record, col.company_cui);
  const std::string company_key = util::normalize_cui(company_cell);
  if (company_key.empty()) return row_message(kNoCompanyCui, line);
  if (company_key != own_cui)
    return row_message(kCsvImportOtherCompany, line, company_cell, company.cui);
  CsvInvoiceRow row;
  row.line = line;
  row.customer_cui = csv_import_cell(record, col.customer_cui);
  if (is_invalid_customer_cui(row.customer_cui)) {
    return row_message(kBadCustomerCui, line, row.customer_cui);
  }
  if (!row.customer_cui.empty() && util::normalize_cui(row.customer_cui) == own_cui) {
    return row_message(kOwnCompanyCustomer, line);
  }
  row.customer_name = csv_import_cell(record, col.customer_name);
  row.series = csv_import_cell(record, col.series);
  const std::string number_cell = csv_import_cell(record, col.number);
  const auto number = whole_number(number_cell);
  // Zero and negative numbers name no invoice of a series.
  if (!number || *number < 1) return row_message(kBadNumber, line, number_cell);
  row.number = *number;
  row.issue_date = csv_import_cell(record, col.issue_date);
  if (!util::parse_iso_date(row.issue_date)) {
    return row_message(kCsvImportBadIssueDate, line, row.issue_date);
  }
  row.due_date = csv_import_cell(record, col.due_date);
  if (!util::parse_iso_date(row.due_date))
    return row_message(kCsvImportBadDueDate, line, row.due_date);
  row.item_name = csv_import_cell(record, col.item_name);
  row.unit = csv_import_cell(record, col.unit);

  const std::string qty_cell = csv_import_cell(record, col.qty);
  const auto quantity = Decimal::parse(qty_cell);
  if (!quantity) return row_message(kBadQuantity, line, qty_cell);
  const std::string price_cell = csv_import_cell(record, col.unit_price);
  std::string price_text = price_cell;
  std::replace(price_text.begin(), price_text.end(), ',', '.');
  const auto price = Decimal::parse(price_text);
  if (!price) return row_message(kBadPrice, line, price_cell);
  const std::string rate_cell = csv_import_cell(record, col.vat_rate);
  const auto rate = Decimal::parse(rate_cell);
  if (!rate) return row_message(kBadRate, line, rate_cell);
  const auto whole_rate = rate->normalize().scale() == 0 ? rate->to_int64() : std::nullopt;
  if (!whole_rate || !util::is_accepted_vat_percent(*whole_rate))
    return row_message(kCsvImportRateNotAllowed, line, rate_cell, util::accepted_vat_rates_text());
  const bool zero = rate->is_zero();

  const std::string category = csv_import_cell(record, col.vat_category);
  if (category.empty()) {
    if (zero) return row_message(kZeroNeedsCategory, line);
    row.vat_category = "S";
  } else if (category == "S") {
    if (zero) return row_message(kStandardNotZero, line);
    row.vat_category = category;
  } else if (one_of(kZeroCategories, category)) {
    if (!zero) return row_message(kCategoryNeedsZero, line, category);
    row.vat_category = category;
  } else {
    return row_message(kUnknownCategory, line, category);
  }
  row.payment_means_code = csv_import_cell(record, col.payment_means_code);
  if (row.payment_means_code.empty()) row.payment_means_code = "30";
  if (!one_of(kPaymentMeans, row.payment_means_code)) {
    return row_message(kCsvImportBadPaymentMeans, line, row.payment_means_code);
  }

  // The invoice line rules: the rate in force on the issue date, no negative quantity or
  // price, amounts within range.
  try {
    row.totals = db::validate_exact_lines(
        {{row.item_name, row.unit, row.vat_category, *quantity, *price, *rate}}, row.issue_date);
  } catch (const AppError& e) {
    return row_message(kRowRule, line, e.text());
  }
  return row;
}

std::string csv_import_error_text(const AppError& e) {
  return e.text().empty() ? e.display_text() : e.text();
}

// The customer of the row: found by its code (or by name when it has none), else created
// through the contact rules on the caller's open transaction.
std::string customer_of(db::Connection& conn, const std::string& company_id,
                        const CsvInvoiceRow& row) {
  std::optional<std::string> found;
  try {
    const bool by_cui = !row.customer_cui.empty();
    auto st = conn.prepare(by_cui ? kCustomerByCui : kCustomerByName);
    st.bind(1, company_id)
        .bind(2, by_cui ? util::normalize_cui(row.customer_cui) : row.customer_name);
    if (st.step()) found = db::text(st, 0, "id");
  } catch (const AppError& e) {
    throw RowFailure{row_message(kContactDb, row.line, csv_import_error_text(e))};
  }
  if (found) return *found;
  db::CreateContactInput input;
  input.company_id = company_id;
  input.contact_type = db::ContactType::Customer;
  if (!row.customer_cui.empty()) input.cui = row.customer_cui;
  input.legal_name = row.customer_name;
  input.vat_payer = false;
  input.country = "RO";
  try {
    return db::insert_contact(conn, input).id;
  } catch (const AppError& e) {
    throw RowFailure{row_message(kContactCreate, row.line, csv_import_error_text(e))};
  }
}

// Writes one row on the caller's open transaction (or savepoint); a failure is thrown as
// the row's message.
void write_invoice_row(db::Connection& conn, const db::Company& company, const CsvInvoiceRow& row) {
  const std::string contact_id = customer_of(conn, company.id, row);
  const std::string invoice_id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  const auto& line = row.totals.lines.front();
  try {
    db::NewInvoiceRow invoice;
    invoice.id = invoice_id;
    invoice.company_id = company.id;
    invoice.contact_id = contact_id;
    invoice.series = row.series;
    invoice.number = row.number;
    invoice.issue_date = row.issue_date;
    invoice.due_date = row.due_date;
    invoice.subtotal = row.totals.subtotal;
    invoice.vat = row.totals.vat;
    invoice.total = row.totals.total;
    invoice.payment_means_code = row.payment_means_code;
    invoice.now = now;
    db::insert_invoice_row(conn, invoice);
  } catch (const AppError& e) {
    throw RowFailure{row_message(kInvoiceInsert, row.line, csv_import_error_text(e))};
  }
  try {
    auto st = conn.prepare(kInsertLine);
    st.bind(1, line.id)
        .bind(2, invoice_id)
        .bind(3, row.item_name)
        .bind(4, line.quantity)
        .bind(5, row.unit)
        .bind(6, line.unit_price)
        .bind(7, line.vat_rate)
        .bind(8, row.vat_category)
        .bind(9, line.subtotal)
        .bind(10, line.vat)
        .bind(11, line.total);
    st.exec();
    auto counter = conn.prepare(kRaiseCounter);
    counter.bind(1, row.number).bind(2, company.id).bind(3, row.series);
    counter.exec();
  } catch (const AppError& e) {
    throw RowFailure{row_message(kLineInsert, row.line, csv_import_error_text(e))};
  }
}

// A savepoint of one row inside the dry run's transaction.
class CsvImportRowSavepoint {
 public:
  explicit CsvImportRowSavepoint(db::Connection& conn) : conn_(conn) {
    conn_.exec("SAVEPOINT csv_row");
  }
  CsvImportRowSavepoint(const CsvImportRowSavepoint&) = delete;
  CsvImportRowSavepoint& operator=(const CsvImportRowSavepoint&) = delete;
  ~CsvImportRowSavepoint() {
    try {
      if (!released_) conn_.exec("ROLLBACK TO csv_row; RELEASE csv_row");
    } catch (...) {
    }
  }
  void release() {
    conn_.exec("RELEASE csv_row");
    released_ = true;
  }

 private:
  db::Connection& conn_;
  bool released_ = false;
};

}  // namespace

CsvImportResult import_invoices_from_csv(db::Pool& pool, std::string_view content,
                                         const std::string& company_id, bool dry_run) {
  const db::Company company = db::fetch_company(pool, company_id);
  const std::string own_cui = util::normalize_cui(company.cui);
  const auto records = read_csv_records(content);
  const CsvRecord header = records.empty() ? CsvRecord{} : records.front();
  if (header.error) {
    throw AppError::other(fmt::format(fmt::runtime(kHeaderUnreadable), *header.error));
  }
  const Columns columns = locate_columns(header);
  if (records.size() > kMaxRecords + 1) {
    throw AppError::validation(fmt::format(fmt::runtime(kTooManyRows), kMaxRecords));
  }

  CsvImportResult result;
  std::vector<CsvInvoiceRow> rows;
  for (std::size_t i = 1; i < records.size(); ++i) {
    auto checked = check_invoice_row(records[i], i + 1, columns, company, own_cui);
    if (auto* message = std::get_if<std::string>(&checked)) {
      result.errors.push_back(std::move(*message));
    } else {
      rows.push_back(std::move(std::get<CsvInvoiceRow>(checked)));
    }
  }
  if (rows.empty()) return result;

  auto conn = pool.acquire();
  // The dry run writes as the import would, inside one transaction it never commits, so
  // it meets the same refusals (a number already used, a contact rule).
  std::optional<db::Transaction> dry;
  if (dry_run) dry.emplace(*conn);
  for (const auto& row : rows) {
    try {
      if (dry) {
        CsvImportRowSavepoint sp(*conn);
        write_invoice_row(*conn, company, row);
        sp.release();
      } else {
        std::optional<db::Transaction> tx;
        try {
          tx.emplace(*conn);
        } catch (const AppError& e) {
          throw RowFailure{row_message(kTransaction, row.line, csv_import_error_text(e))};
        }
        write_invoice_row(*conn, company, row);
        try {
          tx->commit();
        } catch (const AppError& e) {
          throw RowFailure{row_message(kSave, row.line, csv_import_error_text(e))};
        }
      }
      ++result.imported;
    } catch (RowFailure& failure) {
      result.errors.push_back(std::move(failure.message));
    }
  }
  return result;
}

CsvImportResult import_contacts_from_csv(db::Pool& pool, std::string_view content,
                                         const std::string& company_id, bool dry_run) {
  const auto records = read_csv_records(content);
  CsvImportResult result;
  auto conn = pool.acquire();
  // The dry run keeps its contacts until the end, so a code repeated in the file is
  // refused as the import would refuse it.
  std::optional<db::Transaction> dry;
  if (dry_run) dry.emplace(*conn);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& record = records[i];
    const std::size_t line = i + 1;
    if (record.error) {
      result.errors.push_back(row_message(kRowParse, line, *record.error));
      continue;
    }
    if (record.fields.size() < 3) {
      result.errors.push_back(row_message(kTooFewFields, line));
      continue;
    }
    const auto optional_cell = [&](std::size_t index) -> std::optional<std::string> {
      std::string value = csv_import_cell(record, index);
      if (value.empty()) return std::nullopt;
      return value;
    };
    const std::string type_cell = csv_import_cell(record, 0);
    db::CreateContactInput input;
    input.company_id = company_id;
    input.cui = optional_cell(1);
    input.legal_name = csv_import_cell(record, 2);
    if (input.legal_name.empty()) {
      result.errors.push_back(row_message(kNoName, line));
      continue;
    }
    const auto type = db::parse_contact_type(util::ascii_upper(type_cell));
    if (!type) {
      result.errors.push_back(row_message(kBadContactType, line, type_cell));
      continue;
    }
    input.contact_type = *type;
    input.address = optional_cell(3);
    input.city = optional_cell(4);
    input.county = optional_cell(5);
    input.email = optional_cell(6);
    input.phone = optional_cell(7);
    input.vat_payer = false;
    input.country = "RO";
    try {
      db::insert_contact(*conn, input);
      ++result.imported;
    } catch (const AppError& e) {
      const bool rule = e.kind() == ErrorKind::Validation;
      result.errors.push_back(rule ? row_message(kRowRule, line, e.text())
                                   : row_message(kContactDbError, line, csv_import_error_text(e)));
    }
  }
  return result;
}

std::string invoices_csv_template() { return std::string(kInvoicesTemplate); }
std::string contacts_csv_template() { return std::string(kContactsTemplate); }

namespace {

struct CsvImportArgs {
  std::string content;
  std::string company_id;
  bool dry_run = false;
};
TOVANEL_JSON_RECORD(CsvImportArgs, content, company_id, dry_run)

CsvImportResult import_invoices_csv(const AppState& state, const CsvImportArgs& args) {
  return import_invoices_from_csv(state.pool(), args.content, args.company_id, args.dry_run);
}

CsvImportResult import_contacts_csv(const AppState& state, const CsvImportArgs& args) {
  return import_contacts_from_csv(state.pool(), args.content, args.company_id, args.dry_run);
}

}  // namespace

void register_csv_import_commands(CommandRegistry& registry) {
  registry.add("get_invoices_csv_template", [] { return invoices_csv_template(); });
  registry.add("get_contacts_csv_template", [] { return contacts_csv_template(); });
  registry.add("import_contacts_csv", import_contacts_csv);
  registry.add("import_invoices_csv", import_invoices_csv);
}

}  // namespace tovanel
