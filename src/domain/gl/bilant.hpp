#pragma once
// The annual balance-sheet declaration: the micro form S1005 ("UU"), the small form S1003
// ("BS") or the full form S1002 ("BL"), chosen by size class and written as one XML text
// from the year's trial balance and profit and loss.
//
// Row values are whole lei: exact decimal sums of the trial-balance amounts, rounded once
// per column, halves away from zero. A value that does not fit 64 bits is an error naming
// its row, never a silent 0.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/gl/reports.hpp"
#include "db/pool/pool.hpp"
#include "domain/declarations/duk.hpp"
#include "domain/declarations/form_versions.hpp"
#include "util/decimal.hpp"

namespace tovanel::domain {

using TrialBalanceLines = std::vector<db::TrialBalanceRow>;

// Row key ("F10_0011", or a bare "001" for the profit-and-loss rows) -> whole lei. Kept
// sorted by key, the order the attributes are written in.
using BilantRowMap = std::map<std::string, std::int64_t>;

// The amount text's value (plain or with an exponent); 0 for text that is no number.
util::Decimal amount_value(std::string_view text);
// The sum rounded to whole lei, halves away from zero. Other error naming `key` when the
// result does not fit a signed 64-bit integer.
std::int64_t row_value(const util::Decimal& sum, std::string_view key);

// Receivable or payable for the short forms' rows 006 and 013.
bool is_receivable_or_payable_account(std::string_view code);

// Section F10 of the two short forms (the same 38 keys for both).
BilantRowMap compute_bilant_short_rows(const TrialBalanceLines& lines);
// Section F10 of the full form, totals included.
BilantRowMap compute_bilant_f10_rows(const TrialBalanceLines& lines);
// The full form's profit-and-loss rows of one year from its turnovers, keyed "001".."070".
BilantRowMap sum_bilant_rows(const TrialBalanceLines& lines);

// The value under "F10_" + row + column; 0 when absent.
std::int64_t lookup_bilant_row(const BilantRowMap& map, std::string_view row, char column);
// key="value" pairs in key order, separated by single blanks.
std::string format_bilant_attributes(const BilantRowMap& map);

// The county's number in the declaration; 40 for Bucharest and for any unknown text.
std::uint8_t county_number(std::string_view county);

// The form by size class: "UU", "BS" or "BL". Figures that are no number count 0.
std::string computed_bilant_form(std::string_view total_assets, std::string_view turnover,
                                 std::int64_t employees);
// The form kind of "UU", "BS" or "BL".
DeclKind bilant_form_kind(std::string_view form);

struct BilantRequest {
  std::string company_id;
  std::int32_t year = 0;
  std::string caen;
  std::optional<std::int64_t> avg_employees;
  std::optional<std::string> form_override;
  std::optional<std::string> prior_year_form;
  // The administrator who signs and draws up the statements; the company's name when absent.
  std::optional<std::string> administrator;
};

// The whole declaration text. Reads only; Validation for a bad CAEN or county and for a
// year the form-version table lacks; the company lookup's and the ledger's errors, of the
// prior year's reads too, unchanged.
std::string build_bilant_xml(db::Pool& pool, const BilantRequest& request);

// A warning when the year's income tax is not posted (no 691/698 entry while the year owes
// some): both parts of the declaration then state the result before tax. None otherwise.
std::optional<ValidationIssue> bilant_unposted_tax(db::Pool& pool, const BilantRequest& request);

}  // namespace tovanel::domain
