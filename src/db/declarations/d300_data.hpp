#pragma once
// Everything the VAT return D300 of one period needs from the books, as one record: the
// VAT collected and deducted by (rate, category, intra-EU kind), the document counts,
// cash VAT made due by the period's payments, the old-rate sums and the 4428 memo.
// Read-only. Errors: Validation (a bound that is no calendar date, an unreadable amount or
// rate, a foreign-currency document without a usable rate, each naming the document),
// NotFound (no company), Database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct D300VatGroup {
  std::string vat_rate;
  std::string vat_category;
  std::string base;
  std::string vat;
  std::optional<std::string> intra_eu_kind;
};

struct CashVatMemo {
  std::int64_t a_base = 0, a_vat = 0, a1_base = 0, a1_vat = 0;
  std::int64_t b_base = 0, b_vat = 0, b1_base = 0, b1_vat = 0;
};

struct D300Data {
  std::string company_cui;
  std::string period_from;
  std::string period_to;
  std::vector<D300VatGroup> groups;
  std::string total_base;
  std::string total_vat;
  std::int64_t invoice_count = 0;
  std::vector<D300VatGroup> purchase_groups;
  std::string total_deductible_base;
  std::string total_deductible_vat;
  std::int64_t purchase_invoice_count = 0;
  std::int64_t purchase_unparsed_count = 0;
  std::string net_vat;
  std::string reg_colectata_baza;
  std::string reg_colectata_tva;
  std::string reg_dedusa_baza;
  std::string reg_dedusa_tva;
  CashVatMemo cash_vat_memo;
  // VAT the company owes itself on reverse-charge and intra-community purchases: in the
  // purchase groups, and collected as well (rows 5, 7 and 12 beside 18, 20 and 25).
  std::string self_assessed_vat = "0";
  // Of the services bought with self-assessment, those from suppliers of another member
  // state, which the D390 declares: rows 7.1 and 20.1.
  std::string eu_services_base = "0";
  std::string eu_services_vat = "0";
  // Cash-VAT documents whose figures depend on a ledger note that is missing, by name.
  std::vector<std::string> warnings;
};

// `from` and `to` are the first and last day (YYYY-MM-DD); queries compare them as text.
D300Data compute_d300_return(Pool& pool, std::string_view company_id, std::string_view from,
                             std::string_view to);

// Received invoices of the period whose VAT total differs by more than 1 leu from their
// VAT lines: how many, and the sum of the differences, exactly.
struct BreakdownGap {
  std::int64_t count = 0;
  util::Decimal difference;
};
BreakdownGap received_vat_breakdown_gap(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to);

}  // namespace tovanel::db
