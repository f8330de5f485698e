#pragma once
// Month-end revaluation of foreign-currency balances at the national bank's rate, and the
// rate lookups it needs.
//
//   auto r = db::compute_fx_revaluation(pool, "c1", "2025-03");
//
// Open issued and received invoices are carried at the rate of their latest earlier
// revaluation (or their own); each foreign treasury balance (5124 per currency, 5314 per
// currency) starts from its own lei balance in the ledger at the month's end. The month's
// FX_REVAL note and its register rows are replaced in one transaction; a month without
// differences keeps neither.
//
// Errors: Validation (period, locked month, a rate not found or not yet published), Other
// (the rate service), Database (SQL). Nothing is written unless the whole run succeeds.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct FxRevaluationResult {
  std::string period;
  std::int64_t rows_posted = 0;
  std::string total_favorable;
  std::string total_unfavorable;
  std::string net_diff;
  std::string gl_source_id;
  std::string month_end_date;
  std::int64_t treasury_rows_posted = 0;
  std::string treasury_favorable;
  std::string treasury_unfavorable;
};

struct FxRevaluation {
  std::string id;
  std::string company_id;
  std::string period;
  std::string invoice_id;
  std::string invoice_kind;
  std::string currency;
  std::string foreign_outstanding;
  std::string month_end_rate;
  std::string prior_rate;
  std::string revalued_lei;
  std::string prior_lei;
  std::string diff_lei;
  std::int64_t created_at = 0;
};

struct FxTreasuryRevaluation {
  std::string id;
  std::string company_id;
  std::string period;
  std::string treasury_kind;
  std::string account_ref;
  std::string gl_account;
  std::string currency;
  std::string foreign_balance;
  std::string month_end_rate;
  std::string prior_lei;
  std::string revalued_lei;
  std::string diff_lei;
  std::int64_t created_at = 0;
};

// The last Monday-to-Friday date of "YYYY-MM".
std::string last_bank_day_of_month(std::string_view period);

// The rate of a currency at the month's last bank day. A day not yet published is thrown as
// RateNotPublished and ends the run; any other failure ends it only for an invoice currency
// (a treasury balance without a rate is left out with a warning).
using RateLookup = std::function<util::Decimal(std::string_view currency, std::string_view date)>;
class RateNotPublished : public AppError {
 public:
  explicit RateNotPublished(std::string text) : AppError(ErrorKind::Validation, std::move(text)) {}
};

FxRevaluationResult compute_fx_revaluation(Pool& pool, std::string_view company_id,
                                           std::string_view period, const RateLookup& rate_of);

// The rate of `currency` (ASCII case ignored) a month's revaluation took from the national
// bank for its last bank day, from its invoice or treasury rows; nothing when the month was
// not revalued in that currency or the stored text is no positive number.
std::optional<util::Decimal> stored_month_end_rate(Pool& pool, std::string_view company_id,
                                                   std::string_view currency,
                                                   std::string_view period);

std::vector<FxRevaluation> list_fx_revaluations(Pool& pool, std::string_view company_id,
                                                std::string_view period);
std::vector<FxTreasuryRevaluation> list_fx_treasury_revaluations(Pool& pool,
                                                                 std::string_view company_id,
                                                                 std::string_view period);

}  // namespace tovanel::db
