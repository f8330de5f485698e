#pragma once
// Monthly salary additions (payroll_sporuri) and net deductions (payroll_retineri) of the
// employees, and the month reads of the payroll computation.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct Spor {
  std::string id;
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::string amount;
  std::string kind = "alte";
  std::string description;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct Retinere {
  std::string id;
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::string amount;
  std::string kind = "alte";
  std::string creditor;
  std::string account = "427";
  std::int64_t priority = 2;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// Ordered by employee, then kind.
std::vector<Spor> list_sporuri(Pool& pool, const std::string& company_id,
                               const std::string& period);
// NotFound outside the company.
Spor get_spor(Pool& pool, const std::string& id, const std::string& company_id);
// Validation-free insert; a UNIQUE clash is a Database error whose text names UNIQUE.
void insert_spor(Pool& pool, const Spor& s);
void update_spor(Pool& pool, const Spor& s);
void delete_spor(Pool& pool, const std::string& id, const std::string& company_id);

// Ordered by employee, priority, creation time (the order deductions are served in).
std::vector<Retinere> list_retineri(Pool& pool, const std::string& company_id,
                                    const std::string& period);
Retinere get_retinere(Pool& pool, const std::string& id, const std::string& company_id);
void insert_retinere(Pool& pool, const Retinere& r);
void update_retinere(Pool& pool, const Retinere& r);
void delete_retinere(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
