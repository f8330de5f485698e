#pragma once
// The lines of a recurring template (`lines_json`) read into invoice lines with their
// amounts. Pure: no database; dropped lines are logged at WARN.
//
// Amounts: net = round2(quantity x unit price), VAT = round2(net x rate / 100), total =
// net + VAT; round2 rounds halves away from zero and only shortens a value. The division
// by 100 keeps the product's digits: 4200 / 100 = 42, 4200.00 / 100 = 42.00,
// 750 / 100 = 7.50. Each rate's VAT is then its base x rate, shared among its lines as on
// invoices entered by hand (db::apportion_rate_vat); the invoice totals are the sums.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/decimal.hpp"
#include "util/json.hpp"

namespace tovanel::background {

struct TemplateLine {
  std::string name;
  std::optional<std::string> description;
  std::string quantity;
  std::string unit;
  std::string unit_price;
  std::string vat_rate;
  std::string vat_category;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
};

struct TemplateLines {
  std::vector<TemplateLine> lines;  // at least one
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
};
// The first line's rate that is no longer allowed on the issue date, as written.
struct RateBlocked {
  util::Decimal rate;
};
struct NoValidLines {};

using TemplateLinesResult = std::variant<TemplateLines, RateBlocked, NoValidLines>;

// The text as one JSON array (white space around it allowed); anything else throws
// std::invalid_argument with the reader's message.
std::vector<util::Json> parse_template_lines(std::string_view lines_json);

// Reads the elements in order. A line without a usable VAT rate is dropped; the first
// line whose rate the issue date refuses ends the reading with RateBlocked.
TemplateLinesResult read_template_lines(const std::vector<util::Json>& values,
                                        std::string_view template_id, std::string_view issue_date);

// x / 100 keeping the digits of x (see above).
util::Decimal percent_of_product(const util::Decimal& product);

}  // namespace tovanel::background
