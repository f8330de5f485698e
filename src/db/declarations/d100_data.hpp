#pragma once
// The revenue the micro-enterprise tax is measured on: the ledger's class 7 revenue, or,
// while the ledger has none for the period, the issued invoices in lei.

#include <string_view>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// The period's revenue (both days inclusive, YYYY-MM-DD), not below 0. The invoice
// fallback counts validated, non-storno invoices at each one's exchange rate, exactly; a
// foreign-currency invoice without a rate, or an amount that is no number, is refused
// naming the invoice.
util::Decimal d100_revenue(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to);

}  // namespace tovanel::db
