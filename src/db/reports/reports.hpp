#pragma once
// The reads behind the journals, the VAT report and the invoice register workbook. Each
// reader takes one connection and runs its queries inside one read transaction, so a
// report's parts come from the same state of the database.
//
// Amounts in lei: a RON document (any letter case) counts as stored; a document in another
// currency is multiplied by its stored exchange rate and rounded to cents, halves away
// from zero. A foreign document without a usable rate (absent, zero, negative, not finite)
// is a Validation error naming it: adding its own-currency amounts as lei would be wrong.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// The stored rate as the exact decimal it was written as (4.9735, not its binary
// neighbour); nullopt when not usable.
std::optional<util::Decimal> usable_exchange_rate(std::optional<double> stored);

// `amount` in lei for a document in `currency` at `rate`; `document` names it in the error.
util::Decimal amount_in_lei(const util::Decimal& amount, std::string_view currency,
                            const std::optional<util::Decimal>& rate, std::string_view document);

// ---- sales journal -----------------------------------------------------------------------

struct SalesJournalRow {
  std::string full_number;
  std::string issue_date;
  std::string client_name;
  std::string client_cui;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string currency;
  std::string status;
};

// VALIDATED and STORNED invoices of the company issued from `from` to `to` (YYYY-MM-DD,
// inclusive), by issue date then full number.
std::vector<SalesJournalRow> read_sales_journal(Pool& pool, const std::string& company_id,
                                                const std::string& from, const std::string& to);
// The same rows handed to `row` one at a time, in that order, none kept.
void each_sales_journal_row(Pool& pool, const std::string& company_id, const std::string& from,
                            const std::string& to,
                            const std::function<void(const SalesJournalRow&)>& row);

// ---- purchase journal ----------------------------------------------------------------------

// One stored VAT line of a received invoice, read for the journal.
struct PurchaseVatLine {
  std::string vat_category;
  util::Decimal rate;  // percent; a stored fraction (0.21) is read as 21
  util::Decimal base;
  util::Decimal vat;
};

struct PurchaseJournalRow {
  std::string id;
  std::string issuer_name;
  std::string issuer_cui;
  std::string series;
  std::string number;
  std::string issue_date;
  std::string total_amount;
  std::string net_amount;
  std::string vat_amount;  // lei already: the invoice's RON VAT total
  std::string currency;
  std::optional<double> exchange_rate;
};

struct PurchaseJournal {
  std::vector<PurchaseJournalRow> invoices;
  std::unordered_map<std::string, std::vector<PurchaseVatLine>> lines;  // by invoice id
};

// Received invoices of the company issued from `from` to `to`, all but REJECTED, by issue
// date then number, with their VAT lines (joined, so any number of invoices is read).
PurchaseJournal read_purchase_journal(Pool& pool, const std::string& company_id,
                                      const std::string& from, const std::string& to);

// ---- VAT totals by rate ----------------------------------------------------------------------

struct VatReportGroup {
  std::string rate;
  std::string vat_category;
  std::string base_amount;
  std::string vat_amount;
  std::uint64_t invoice_count = 0;  // lines, not invoices
};

struct VatReport {
  std::string date_from;
  std::string date_to;
  std::optional<std::string> company_id;
  std::string total_base;
  std::string total_vat;
  std::string total_amount;
  std::uint64_t invoice_count = 0;
  std::vector<VatReportGroup> vat_groups;
  std::int64_t generated_at = 0;
};

// The totals in lei of the company's VALIDATED and STORNED invoices issued from `from` to
// `to`, and their lines by rate (in hundredths of a percent, ties to even) and category. A
// final invoice counts net of the advances it settles, at each advance's rate, as the VAT
// returns declare it.
VatReport vat_totals_by_rate(Pool& pool, const std::string& from, const std::string& to,
                             const std::string& company_id);

// ---- invoice register ------------------------------------------------------------------------

struct InvoiceRegisterRow {
  std::string full_number;
  std::string issue_date;
  std::string due_date;
  std::string customer_name;
  std::string customer_cui;
  std::string customer_city;
  std::string currency;
  std::string status;
  util::Decimal net;  // lei, cents
  util::Decimal vat;
  util::Decimal total;
};

struct CompanyHeading {
  std::string legal_name;
  std::string cui;
  std::string city;
};

struct InvoiceRegister {
  std::vector<InvoiceRegisterRow> rows;
  std::optional<CompanyHeading> heading;
};

// Every invoice matching the optional company and dates, newest first, amounts in lei.
InvoiceRegister read_invoice_register(Pool& pool, const std::optional<std::string>& company_id,
                                      const std::optional<std::string>& from,
                                      const std::optional<std::string>& to);

}  // namespace tovanel::db
