#include "db/payroll/month_reads.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kExtraIncome =
    "SELECT id, employee_id, amount FROM payroll_extra_income WHERE company_id=?1 AND period=?2 "
    "AND period_lock_status='open' ORDER BY employee_id, id";
constexpr const char* kSporuri =
    "SELECT id, employee_id, amount FROM payroll_sporuri WHERE company_id=?1 AND period=?2 "
    "ORDER BY employee_id, kind";
constexpr const char* kRetineri =
    "SELECT id, employee_id, amount, kind, account FROM payroll_retineri "
    "WHERE company_id=?1 AND period=?2 ORDER BY employee_id, priority, created_at, id";
constexpr const char* kTimesheets =
    "SELECT employee_id, worked_days FROM pontaje WHERE company_id=?1 AND period=?2 "
    "ORDER BY employee_id";

Statement month_query(Connection& conn, const char* sql, const std::string& company_id,
                      const std::string& period) {
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, period);
  return st;
}

}  // namespace

namespace {
std::vector<EmployeeAmountRow> amount_rows(Statement st) {
  std::vector<EmployeeAmountRow> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "employee_id"), text(st, 2, "amount")});
  }
  return out;
}
}  // namespace

std::vector<EmployeeAmountRow> month_extra_income(Connection& conn, const std::string& company_id,
                                                  const std::string& period) {
  return amount_rows(month_query(conn, kExtraIncome, company_id, period));
}

std::vector<EmployeeAmountRow> month_sporuri(Connection& conn, const std::string& company_id,
                                             const std::string& period) {
  return amount_rows(month_query(conn, kSporuri, company_id, period));
}

std::vector<RetinereRow> month_retineri(Connection& conn, const std::string& company_id,
                                        const std::string& period) {
  auto st = month_query(conn, kRetineri, company_id, period);
  std::vector<RetinereRow> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "employee_id"), text(st, 2, "amount"),
                   text(st, 3, "kind"), text(st, 4, "account")});
  }
  return out;
}

std::vector<TimesheetRow> month_timesheets(Connection& conn, const std::string& company_id,
                                           const std::string& period) {
  auto st = month_query(conn, kTimesheets, company_id, period);
  std::vector<TimesheetRow> out;
  while (st.step()) out.push_back({text(st, 0, "employee_id"), int64(st, 1, "worked_days")});
  return out;
}

}  // namespace tovanel::db
