#pragma once
// The dated table of the legal thresholds the indicators measure against: the cash-VAT
// ceiling (art. 282 Cod fiscal) and the Intrastat statistical threshold. A date the table
// does not cover is refused, never measured against a guessed value.

#include <cstdint>
#include <string_view>

namespace tovanel::domain {

enum class Threshold { CashVatCeiling, Intrastat };

// The threshold in lei in force on `date` (YYYY-MM-DD); Validation naming the date when
// the table has no row for it.
std::int64_t threshold_on(Threshold which, std::string_view date);

}  // namespace tovanel::domain
