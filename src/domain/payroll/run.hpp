#pragma once
// The payroll run: the month computed, shown as payroll sheets and posted as one SALARII
// note keyed by the month's bounds, replaced on every run.
//
// The bounds must be the first and the last day of one month (Validation otherwise). The
// note goes through the one posting procedure, inside the run's own write transaction,
// where the month's lock is checked too: a locked month is refused and nothing is written.
// A month with nothing to post removes the earlier note. Errors: those of the month's
// computation, Validation (bounds, lock), Other (unbalanced), Database.

#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"
#include "domain/payroll/month.hpp"
#include "domain/payroll/period.hpp"

namespace tovanel::domain {

// A full-time contract's gross below the month's minimum wage: the run warns, still runs.
struct PayrollRunShortfall {
  std::string contract_gross, min_wage;
};

struct PayrollRunRow {
  std::string employee_id, full_name, gross, cas, cass, income_tax, net, cam, spor, total_retinut,
      net_employee;
  std::optional<PayrollRunShortfall> below_min_wage;
};

struct PayrollRunResult {
  std::vector<PayrollRunRow> states;
  std::string total_gross, total_cas, total_cass, total_income_tax, total_net, total_cam,
      total_retinut;
  bool posted = false;
  std::string entry_date;
};

// The month of two bounds, or Validation when they are not one whole month.
Month require_whole_month(const std::string& period_from, const std::string& period_to);

PayrollRunResult post_payroll_gl(db::Pool& pool, const std::string& company_id,
                                 const std::string& period_from, const std::string& period_to);

}  // namespace tovanel::domain
