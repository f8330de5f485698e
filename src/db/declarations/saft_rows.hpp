#pragma once
// The rows of the audit file (D406), read on the caller's connection. The file builder
// opens one read transaction and runs every reader inside it, so all sections of one file
// see one snapshot. Each section is one query, handed to the caller row by row (the row
// record is reused), so memory stays bounded whatever the period holds.
//
// Periods are two days YYYY-MM-DD, both included; a stored date is compared by its date
// part, so a payment at 2025-03-31T10:00 belongs to March. Only Database errors.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/sqlite.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// The day after `date` (YYYY-MM-DD): the exclusive upper bound of a period.
std::string saft_day_after(std::string_view date);

// One ledger line of a journal with its note (a note without lines has nothing to report).
// Rows run by date, note number and line, read a day at a time, so memory stays bounded by
// a day's lines. Its texts are views of the row read, valid only while `row` runs: a
// quarter's lines are millions of texts, each copied once more otherwise.
struct SaftNoteLine {
  std::string_view note_id, journal_id;
  std::optional<std::string_view> journal_type;
  std::string_view transaction_id, transaction_date, description, note_customer, note_supplier;
  bool has_line = false;
  std::int64_t record_id = 0;
  std::string_view account_code, debit, credit, customer_id, supplier_id;
  // The amounts in bani when both are plain two-decimal texts; `debit` and `credit` are then
  // left empty.
  std::optional<std::int64_t> debit_bani, credit_bani;
  std::optional<std::string_view> tax_type, tax_code, tax_percentage, tax_base, tax_amount;
  // The foreign currency, amount and rate of a line the ledger keeps in one (the lines of a
  // foreign document and its payments); none on lei lines, and no rate where no one rate
  // gave the lei.
  std::optional<std::string_view> currency_code, amount_fx, exchange_rate;
};
void for_each_saft_journal_line(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last,
                                std::string_view journal,
                                const std::function<void(const SaftNoteLine&)>& row);

// What the period's ledger lines use: each distinct (tax code, percentage) of the lines with a
// code, and the number of notes with lines of each journal.
struct SaftTaxCodeUse {
  std::string code;
  std::optional<std::string> percentage;
};
struct SaftLedgerSurvey {
  std::vector<SaftTaxCodeUse> codes;
  std::vector<std::pair<std::string, std::int64_t>> notes_with_lines;
};
SaftLedgerSurvey saft_ledger_survey(Connection& conn, std::string_view company_id,
                                    std::string_view first, std::string_view last);

// The exact sums of the debits and credits of the period's ledger lines, from the day
// totals where every amount is plain bani. Database error (from the sum) when an amount is
// no number.
struct SaftLedgerSums {
  util::Decimal debit, credit;
};
SaftLedgerSums saft_ledger_sums(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last);

// How many ledger lines the period's notes hold, from the day totals.
std::int64_t saft_ledger_lines(Connection& conn, std::string_view company_id,
                               std::string_view first, std::string_view last);

// The first ledger line up to `last` whose amount is no number: its note's number and
// journal and the text; none when every amount reads.
struct SaftBadAmount {
  std::string transaction_id, journal_id, text;
};
std::optional<SaftBadAmount> saft_first_bad_amount(Connection& conn, std::string_view company_id,
                                                   std::string_view last);

// Opening (before `first`) and closing (up to `last`) net balance, debit minus credit,
// exact, per non-empty value of the ledger's customer_id and of its supplier_id: both
// sides from one reading of the partners' month totals for a period of whole months, of
// the ledger's lines otherwise or where an amount is not plain bani.
struct SaftBalance {
  util::Decimal opening, closing;
};
struct SaftPartnerBalances {
  std::unordered_map<std::string, SaftBalance> customers, suppliers;
};
SaftPartnerBalances saft_partner_balances(Connection& conn, std::string_view company_id,
                                          std::string_view first, std::string_view last);

struct SaftAccount {
  std::string code, name;
  std::optional<std::int64_t> account_class;
};
// The company's active accounts, by code.
std::vector<SaftAccount> saft_accounts(Connection& conn, std::string_view company_id);

struct SaftContact {
  std::string id, contact_type, cui, legal_name, address, city, county, country, iban;
};
// Every contact of the company by legal name; a NULL country reads "RO".
void for_each_saft_contact(Connection& conn, std::string_view company_id,
                           const std::function<void(const SaftContact&)>& row);

struct SaftIssuer {
  std::string cui, name, first_id;
};
// The issuers of received invoices with a fiscal code, by name.
void for_each_saft_issuer(Connection& conn, std::string_view company_id,
                          const std::function<void(const SaftIssuer&)>& row);

// The distinct (category, rate) pairs of the VAT lines of invoices received in the period,
// ordered; NULLs read "S" and "0".
std::vector<std::pair<std::string, std::string>> saft_purchase_tax_pairs(
    Connection& conn, std::string_view company_id, std::string_view first, std::string_view last);

// The distinct non-empty product units, ordered.
std::vector<std::string> saft_product_units(Connection& conn, std::string_view company_id);

struct SaftProduct {
  std::string id, name, unit;
  std::optional<std::string> code;
};
void for_each_saft_product(Connection& conn, std::string_view company_id,
                           const std::function<void(const SaftProduct&)>& row);

// One line of an issued invoice (validated or storned, issued in the period) with its
// invoice; an invoice without lines comes once with has_line false. By date, invoice,
// position.
struct SaftSalesRow {
  std::string id, full_number, issue_date, contact_id, contact_cui, client_city, client_country,
      client_name;
  std::string net_amount, vat_amount, total_amount, currency;
  std::optional<util::Decimal> rate;
  bool storno = false;
  bool full_number_known = true;
  bool has_line = false;
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity, unit_price, vat_rate, vat_category, subtotal_amount, line_vat, line_total,
      revenue_kind;
};
// Every contact's fields the rows state (none empty but by a NULL; the country "RO" where
// none is stored), by id, read once for a file: its readers then find a row's partner in
// memory instead of looking it up in the table for each row.
struct SaftPartner {
  std::string id, cui, city, country, legal_name;
};
using SaftPartnerBook = std::unordered_map<std::string, SaftPartner>;
SaftPartnerBook saft_partner_book(Connection& conn);

// With `partners` (all of the file's snapshot), the partners are found there; the rows are
// the same.
void for_each_saft_sales_row(Connection& conn, std::string_view company_id, std::string_view first,
                             std::string_view last,
                             const std::function<void(const SaftSalesRow&)>& row,
                             const SaftPartnerBook* partners = nullptr);
// Each distinct (has a line, category, rate) of the rows for_each_saft_sales_row gives.
void for_each_saft_sales_tax_pair(Connection& conn, std::string_view company_id,
                                  std::string_view first, std::string_view last,
                                  const std::function<void(bool has_line, std::string_view category,
                                                           std::string_view rate)>& pair);
// The same invoices once each, without their lines (has_line false) and their partner (its
// fields empty, the country "RO"), in the same order; unless not `ordered`, for a count.
void for_each_saft_sales_invoice(Connection& conn, std::string_view company_id,
                                 std::string_view first, std::string_view last,
                                 const std::function<void(const SaftSalesRow&)>& row,
                                 bool ordered = true);

// One VAT line of a received invoice issued in the period, with its invoice; an invoice
// without VAT lines comes once with has_line false. By date, invoice, line.
struct SaftPurchaseRow {
  std::string id, issuer_cui;
  std::optional<std::string> series, number;
  std::string net_amount, vat_amount, total_amount, currency, issue_date;
  std::optional<util::Decimal> rate;
  bool has_line = false;
  std::string vat_category, vat_rate, base_amount, line_vat;
  std::string supplier_country;  // the supplier contact's, empty when none is known
};
void for_each_saft_purchase_row(Connection& conn, std::string_view company_id,
                                std::string_view first, std::string_view last,
                                const std::function<void(const SaftPurchaseRow&)>& row);
// The distinct totals (net, VAT, currency, rate) of the invoices received in the period
// without VAT lines; only those four fields are filled.
void for_each_saft_purchase_without_lines(Connection& conn, std::string_view company_id,
                                          std::string_view first, std::string_view last,
                                          const std::function<void(const SaftPurchaseRow&)>& row);

// A payment made in the period, by date: a customer's receipt of an issued invoice, or a
// payment of a received invoice (not a rejected one) to its supplier, whose partner is the
// received invoice (its id and the issuer's code), as on the ledger's lines. Without
// `customers` a customer's receipt leaves its contact empty, for a count that states none,
// and the payments come as the indexes give them.
struct SaftPaymentRow {
  std::string id, amount, paid_at, method;
  std::optional<std::string> reference;
  std::optional<util::Decimal> pay_rate, inv_rate;
  std::string inv_currency, contact_id, contact_cui;
  bool supplier = false;
};
void for_each_saft_payment(Connection& conn, std::string_view company_id, std::string_view first,
                           std::string_view last,
                           const std::function<void(const SaftPaymentRow&)>& row,
                           bool customers = true, const SaftPartnerBook* partners = nullptr);

// The fixed-asset register rows of a yearly file.
struct SaftAssetRow {
  std::string id, asset_code, account_id, description, valuation_class, supplier_id, supplier_name,
      date_of_acquisition, start_up_date, acquisition_cost;
  std::int64_t life_months = 60;
  std::string depreciation_method, depreciation_pct;
  std::optional<std::string> disposal_date, subgroup;
};
// Assets acquired up to `last` that are active or were disposed in the period, by code.
std::vector<SaftAssetRow> saft_assets(Connection& conn, std::string_view company_id,
                                      std::string_view first, std::string_view last);
// The register amounts of an asset for months from `from_month` to `to_month` (YYYY-MM,
// both included; an empty `from_month` means from the start).
std::vector<std::string> saft_depreciation_amounts(Connection& conn, std::string_view company_id,
                                                   std::string_view asset_id,
                                                   std::string_view from_month,
                                                   std::string_view to_month);
struct SaftRevaluation {
  std::optional<std::string> fair_value;
  std::string income_amount, reserve_movement, expense_amount, method;
};
std::vector<SaftRevaluation> saft_asset_revaluations(Connection& conn, std::string_view company_id,
                                                     std::string_view asset_id,
                                                     std::string_view first, std::string_view last);

// The movements the asset-transactions section reports, before it sorts them.
struct SaftAssetMovement {
  std::string kind;  // "explicit", "acquisition", "disposal", "revaluation", "depreciation"
  std::string asset_id, asset_code, code, type, date, description, transaction_id;
  std::string acq_cost, book_value, amount;
};
void for_each_saft_asset_movement(Connection& conn, std::string_view company_id,
                                  std::string_view first, std::string_view last,
                                  const std::function<void(const SaftAssetMovement&)>& row);

}  // namespace tovanel::db
