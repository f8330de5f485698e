#pragma once
// The collected and deductible VAT of a period in lei, as the VAT return counts them: an
// invoice's VAT on its date, cash-VAT (TVA la încasare) VAT when it is paid, reverse-
// charge purchases on both sides. Read-only; a failed statement is a Database error.

#include <string_view>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db::vat {

struct PeriodVatTotals {
  util::Decimal vat_collected;   // lei, 2 decimals
  util::Decimal vat_deductible;  // lei, 2 decimals
};

// `from` and `to` are YYYY-MM-DD, inclusive, compared as text with the issue dates.
PeriodVatTotals sum_issued_received_vat(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to);

}  // namespace tovanel::db::vat
