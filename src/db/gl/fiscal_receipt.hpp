#pragma once
// The ledger note of a Z report: the linked invoices' takings settle 4111, and what each
// VAT rate keeps after them is posted as revenue and VAT against cash, card and meal
// tickets in proportion to the takings. Errors: NotFound (no such report), Validation
// (bad date, locked month, linked invoices above a rate, totals identity broken), Other
// (unbalanced), Database.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// "21.00", " 21 " and "21.0" give "21"; "5.50" gives "5.5"; a text that is no number
// gives itself trimmed.
std::string normalize_vat_rate(std::string_view rate);

// Category and normalised rate, so a report's "21.00" meets an invoice line's "21".
using ZReportKey = std::pair<std::string, std::string>;
struct ZReportPair {
  util::Decimal base, vat;
};
struct ZReportLink {
  std::string invoice_id;
  util::Decimal amount;
  std::string means;
};
// What a Z report sold on receipts alone, by category and rate: its VAT lines less the
// share of the invoices collected through the register (declared as invoices already).
// Validation when the linked invoices exceed a rate's takings.
struct ZReportSales {
  std::map<ZReportKey, ZReportPair> remainder;
  std::vector<ZReportLink> links;
  util::Decimal linked_cash, linked_card;
};
ZReportSales z_report_sales(Connection& conn, std::string_view report_id, const std::string& label);

// Posts (replaces) the report's FISCAL_RECEIPT note in a transaction of its own.
void post_fiscal_receipt_gl(Pool& pool, std::string_view company_id, std::string_view report_id);
// The same inside the caller's open write transaction, so a status change of the report
// and its note commit together. Reads go through `conn` too.
void post_fiscal_receipt_gl(Connection& conn, std::string_view company_id,
                            std::string_view report_id);

}  // namespace tovanel::db
