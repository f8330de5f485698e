#pragma once
// The checks and the exact-decimal arithmetic of invoice lines. Pure: no database.
//
// Every entered line is turned into stored texts by one rule, shared by draft creation,
// draft update and the other creators of invoices:
//   quantity q = round(d(quantity), 6), unit price p = round(d(unitPrice), 6),
//   subtotal s = round(q x p, 2), VAT v = round(s x rate / 100, 2), total = round(s + v, 2),
// then each rate's VAT = round(its base x rate / 100, 2), shared among its lines (below),
// with halves away from zero, rounding only ever shortening a value, and d() the float to
// decimal conversion that drops binary noise. The rate is 0 for categories other than S.
// The subtotal comes from the stored quantity and price, so quantity x stored price
// always rounds to the stored subtotal (10 x 10.125 = 101.25).

#include <string>
#include <string_view>
#include <vector>

#include "db/invoices/records.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// Decimals kept of an entered unit price.
inline constexpr unsigned kUnitPriceScale = 6;
inline constexpr unsigned kQuantityScale = 6;

// The computed and stored texts of one line.
struct LineAmounts {
  std::string id;  // a new UUID v7 for the line row
  std::string quantity;
  std::string unit_price;
  std::string vat_rate;
  std::string subtotal;
  std::string vat;
  std::string total;
};

struct InvoiceTotals {
  std::string subtotal;
  std::string vat;
  std::string total;
  std::vector<LineAmounts> lines;  // one per input line, same order
};

// One line as its rate's VAT sees it.
struct LineVat {
  bool standard = false;  // category S: the only lines that carry VAT
  util::Decimal rate;     // the rate the line was taxed at
  util::Decimal subtotal;
  util::Decimal vat;  // in: the line's own rounded VAT; out: its share of its rate's VAT
};

// The VAT of a rate is its base times the rate, rounded once: the sum of rounded line VATs
// drifts from it by up to half a ban per line, and the authority refuses a drift past one
// leu. Each line keeps its own rounded VAT except for the bani that close the gap, given one
// each to the lines rounded furthest from their exact VAT, so the lines of a rate still add
// up to the rate's VAT. Returns the invoice's VAT.
util::Decimal apportion_rate_vat(std::vector<LineVat>& lines);

// d(x): the float as a decimal without binary noise; 0 when not finite or out of range.
util::Decimal decimal_of(double value);

// True when `rate` may NOT be used on `issue_date`, by the dated rate table: 21 and 11
// before 2025-08-01, 19 and 5 from then, 9 after 2026-07-31. An empty date is never refused.
bool check_vat_rate_for_date(std::string_view issue_date, double rate);

// Checks the lines (Validation with the first failing line's message) and computes
// them. An empty `issue_date` switches the date rule off. A line whose amounts exceed
// the decimal range is refused as Validation naming the line's number.
InvoiceTotals validate_invoice_lines(const std::vector<CreateLineInput>& lines,
                                     std::string_view issue_date);

// A line whose numbers are already exact (read from a file rather than typed), so no
// float ever stands between the source text and the stored one.
struct ExactLineInput {
  std::string name;
  std::string unit;
  std::string vat_category;
  util::Decimal quantity;
  util::Decimal unit_price;
  util::Decimal vat_rate;
};
// The same checks and the same rule as validate_invoice_lines.
InvoiceTotals validate_exact_lines(const std::vector<ExactLineInput>& lines,
                                   std::string_view issue_date);

// "Cota TVA {}% nu mai este validă ..." for a refused rate, written as the shortest
// text that reads back as the same float.
std::string abolished_rate_message(double rate);

}  // namespace tovanel::db
