#pragma once
// The ledger checked against itself and against the VAT return for a range: whether all
// debits and credits agree, and whether the VAT the return declares (taxable supplies with
// the Z reports, self-assessed VAT, deductible VAT) agrees with the turnover of 4427 and
// 4426, naming the documents whose notes differ from what the return counts of them. A
// return that cannot be computed is a discrepancy of its own. VAT settlement notes are
// left out of the ledger's VAT figures: they empty 4427 and 4426, which the return never
// does. Read-only; every failed statement is a Database error.

#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// One kind of VAT as the return declares it beside the ledger's turnover of the period.
struct GlReconcileRow {
  std::string key;       // sales, self_assessed, deductible
  std::string d300_row;  // the return's rows, e.g. "R9–R11, R16"
  std::string gl, d300;  // lei
  // The documents whose note differs from what the return counts of them.
  std::vector<std::string> documents;
};

struct GlReconciliation {
  bool balanced = true;
  std::string total_debit, total_credit;
  std::string vat_collected_gl, vat_collected_d300;
  std::string vat_deductible_gl, vat_deductible_d300;
  std::vector<std::string> discrepancies;
  std::vector<GlReconcileRow> rows;
};

GlReconciliation reconcile_gl(Pool& pool, std::string_view company_id, std::string_view period_from,
                              std::string_view period_to);

}  // namespace tovanel::db
