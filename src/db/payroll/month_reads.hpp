#pragma once
// The rows one payroll month reads besides the employees and the medical-leave certificates
// (db/payroll/medical_leaves.hpp), each as stored (amounts as text): the caller decides what an
// unreadable amount means. All take the connection of the caller's read transaction, so the
// month is read as of one moment.

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::db {

struct EmployeeAmountRow {
  std::string id;
  std::string employee_id;
  std::string amount;
};

struct RetinereRow {
  std::string id;
  std::string employee_id;
  std::string amount;
  std::string kind;
  std::string account;
};

struct TimesheetRow {
  std::string employee_id;
  std::int64_t worked_days = 0;
};

// Only rows still open (not stored while the month was locked).
std::vector<EmployeeAmountRow> month_extra_income(Connection& conn, const std::string& company_id,
                                                  const std::string& period);
std::vector<EmployeeAmountRow> month_sporuri(Connection& conn, const std::string& company_id,
                                             const std::string& period);
// In service order: by employee, priority, creation time.
std::vector<RetinereRow> month_retineri(Connection& conn, const std::string& company_id,
                                        const std::string& period);
std::vector<TimesheetRow> month_timesheets(Connection& conn, const std::string& company_id,
                                           const std::string& period);

}  // namespace tovanel::db
