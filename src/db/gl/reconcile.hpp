#pragma once
// The ledger checked against itself and against the VAT return for a range: whether all
// debits and credits agree, and whether 4427 and 4426 agree with the collected and
// deductible VAT that the VAT return computes from the documents (with the VAT of the
// posted Z reports, which the ledger carries on 4427). VAT settlement notes are left out
// of the ledger's VAT figures: they empty 4427 and 4426, which the return never does.
// Read-only; every failed statement is a Database error.

#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db::gl {

struct GlReconciliation {
  bool balanced = true;
  std::string total_debit, total_credit;
  std::string vat_collected_gl, vat_collected_d300;
  std::string vat_deductible_gl, vat_deductible_d300;
  std::vector<std::string> discrepancies;
};

GlReconciliation reconcile_gl(Pool& pool, std::string_view company_id, std::string_view period_from,
                              std::string_view period_to);

}  // namespace tovanel::db::gl
