#pragma once
// The domestic sales and purchases of a period for the informative statement D394: issued
// invoice lines grouped by customer, VAT category, rate and (reverse charge only) art. 331
// code; received VAT lines grouped by supplier, category, rate and whether cash VAT
// defers their deduction; a domestic reverse-charge purchase carries the VAT the buyer
// self-assesses. Partners are grouped on their code without the RO prefix, so
// one partner stored as RO123 and 123 is one group. Read-only.
// Errors: NotFound (no company), Validation (an amount or rate that is no number, a
// foreign-currency document without a usable rate, each naming the document), Database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct D394PartnerGroup {
  std::string partner_cui;   // as stored on the group's first line
  std::string partner_name;  // of the group's first line
  std::string vat_category;
  std::string vat_rate;  // whole percent
  std::int64_t invoice_count = 0;
  std::string base;  // lei, rounded to 2 places
  std::string vat;
  std::optional<std::string> art331_code;  // sales only
  // Sales: the customer's contact is registered for VAT. Purchases: not known (null).
  std::optional<bool> vat_registered;
  // Purchases: the supplier applies cash VAT or the company was in its cash-VAT window on
  // the invoice's date, so the VAT is deductible only when paid.
  bool cash_vat = false;
  // Not part of the JSON form: the group's first document, as messages name it.
  std::string first_document;
};

// The numbers one invoice series used in the period.
struct D394InvoiceSeries {
  std::string series;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// The period's posted Z reports, which the statement's cash-register receipts (I1) come
// from: what the register sold on receipts alone (its VAT lines less the invoices
// collected through it, which the statement declares as invoices), in whole lei. Each
// month is rounded on its own; the period's figures are the sums of its months.
struct D394CashRegisterRate {
  std::int64_t cota = 0;
  std::int64_t baza = 0;
  std::int64_t tva = 0;
};
struct D394CashRegisterMonth {
  std::int64_t luna = 0;
  std::int64_t registers = 0;  // distinct register serials with a posted Z report
  std::int64_t z_reports = 0;
  std::int64_t receipts = 0;
  std::vector<D394CashRegisterRate> rates;  // by rate
};
struct D394CashRegister {
  std::int64_t z_reports = 0;
  std::int64_t receipts = 0;
  std::vector<D394CashRegisterRate> rates;  // by rate
  std::vector<D394CashRegisterMonth> months;
};

struct D394Data {
  std::string company_cui;
  std::string period_from;
  std::string period_to;
  std::vector<D394PartnerGroup> partners;
  std::string total_base;
  std::string total_vat;
  std::int64_t invoice_count = 0;
  std::int64_t declared_sales_invoice_count = 0;
  std::vector<D394PartnerGroup> purchase_partners;
  std::string total_purchase_base;
  std::string total_purchase_vat;
  std::int64_t purchase_invoice_count = 0;
  std::int64_t purchase_unparsed_count = 0;
  std::vector<D394InvoiceSeries> invoice_series;
  D394CashRegister cash_register;
};

// `from` and `to` are compared as text with the stored issue dates, both inclusive.
D394Data collect_d394_data(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to);

// Trimmed, without a leading "RO" in any letter case, trimmed again.
std::string normalize_partner_cui(std::string_view text);

// A stored rate as a whole percent: a value strictly between 0 and 1 is a fraction; halves
// round away from zero; what does not read as a number gives "0".
std::string normalize_vat_rate_text(std::string_view text);

}  // namespace tovanel::db
