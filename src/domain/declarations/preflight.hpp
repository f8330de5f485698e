#pragma once
// The checks run before a VAT return, a sales-and-purchases statement or a SAF-T file is
// exported: what is likely to make the declaration wrong or rejected. Advises only.

#include <optional>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "domain/declarations/duk.hpp"

namespace tovanel::domain {

// The issues in check order. Database errors of the company, partner and storno queries
// end the call; the other counts answer 0 when they fail.
std::vector<ValidationIssue> preflight_declaration(db::Pool& pool, std::string_view company_id,
                                                   std::string_view kind, std::string_view from,
                                                   std::string_view to);

// The D300_STORNO_DRAFT_CN warning when stornoed invoices of the period still wait for
// their credit note.
std::optional<ValidationIssue> count_storno_draft_credit_notes(db::Pool& pool,
                                                               std::string_view company_id,
                                                               std::string_view from,
                                                               std::string_view to);

}  // namespace tovanel::domain
