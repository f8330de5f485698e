#pragma once
// Timesheets: one row per company, employee and month, read by the month's payroll.

#include <cstdint>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Pontaj {
  std::string id;
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::int64_t worked_days = 0;
  std::string overtime_hours = "0";
  std::string night_hours = "0";
  std::int64_t absence_days = 0;
  std::int64_t leave_days = 0;
  std::string notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

std::vector<Pontaj> list_pontaje(Pool& pool, const std::string& company_id,
                                 const std::string& period);
// NotFound when the company has no timesheet with that id.
Pontaj fetch_pontaj(Pool& pool, const std::string& id, const std::string& company_id);
void insert_pontaj(Pool& pool, const Pontaj& p);
void update_pontaj(Pool& pool, const Pontaj& p);
void delete_pontaj(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
