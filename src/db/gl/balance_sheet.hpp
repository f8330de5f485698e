#pragma once
// A condensed balance sheet at the last day of a range, from the closing balances of the
// trial balance: six asset totals, six equity-and-liability totals (the result of classes
// 6 and 7 not yet closed among them), whether they agree, and a hint of the company's
// size class by its total assets. Read-only; only the trial balance's Database errors.

#include <string>
#include <string_view>
#include <vector>

#include "db/gl/reports.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::db {

struct BalanceSheetSummary {
  std::string period_to;
  std::string immobilized_assets, inventory, receivables, short_investments, cash_bank,
      prepaid_expenses, total_assets;
  std::string equity, current_result, provisions, long_term_debt, current_liabilities,
      deferred_revenue, total_equity_liabilities;
  bool balanced = true;
  std::string entity_size_note;
};

// Reads only the account code and the two closing balances of each row.
BalanceSheetSummary classify_balance_sheet(const std::vector<TrialBalanceRow>& rows,
                                           std::string_view period_to);

BalanceSheetSummary load_entity_size_data(Pool& pool, std::string_view company_id,
                                          std::string_view period_from, std::string_view period_to);

}  // namespace tovanel::db
