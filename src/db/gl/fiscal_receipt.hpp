#pragma once
// The ledger note of a Z report: the linked invoices' takings settle 4111, and what each
// VAT rate keeps after them is posted as revenue and VAT against cash, card and meal
// tickets in proportion to the takings. Errors: NotFound (no such report), Validation
// (bad date, locked month, linked invoices above a rate, totals identity broken), Other
// (unbalanced), Database.

#include <string_view>

#include "db/pool/pool.hpp"

namespace tovanel::db::gl {

// Posts (replaces) the report's FISCAL_RECEIPT note in a transaction of its own.
void post_fiscal_receipt_gl(Pool& pool, std::string_view company_id, std::string_view report_id);
// The same inside the caller's open write transaction, so a status change of the report
// and its note commit together. Reads go through `conn` too.
void post_fiscal_receipt_gl(Connection& conn, std::string_view company_id,
                            std::string_view report_id);

}  // namespace tovanel::db::gl
