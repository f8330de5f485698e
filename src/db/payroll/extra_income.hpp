#pragma once
// Income assimilated to salary that an approved expense report hands to the payroll of a
// month: one row per report, employee and month, so a repeated approval never counts twice.

#include <cstdint>
#include <string>

#include "db/sqlite.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct PayrollExtraIncome {
  std::string id;
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::string kind;
  std::string source;
  std::string source_ref;
  std::string amount;
  bool flag_cas = true;
  bool flag_cass = true;
  bool flag_impozit = true;
  bool flag_cam = true;
  std::string period_lock_status;  // "open", or "needs_rectificativa" for a locked month
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

inline constexpr const char* kExtraIncomeOpen = "open";
inline constexpr const char* kExtraIncomeNeedsRectificativa = "needs_rectificativa";

// Stores the amount (rounded to two decimals) for the key, or overwrites the amount and lock
// status of the row already there, on the caller's connection so the approval's
// transaction holds it. Validates nothing: the caller passes a real month and its own
// employee.
PayrollExtraIncome upsert_payroll_extra_income(Connection& conn, const std::string& company_id,
                                               const std::string& employee_id,
                                               const std::string& period,
                                               const std::string& source_ref,
                                               const std::string& period_lock_status,
                                               const util::Decimal& amount);

}  // namespace tovanel::db
