#pragma once
// Treasury advances paid to employees, settled by expense reports or returned.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct TreasuryAdvance {
  std::string id;
  std::string company_id;
  std::optional<std::string> employee_id;
  std::string amount;
  std::string currency = "RON";
  std::string granted_date;
  std::string method = "cash";
  std::string status = "granted";
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

std::vector<TreasuryAdvance> list_treasury_advances(Pool& pool, const std::string& company_id);
// NotFound when the company has no advance with that id.
TreasuryAdvance fetch_treasury_advance(Connection& conn, const std::string& company_id,
                                       const std::string& id);
void insert_treasury_advance(Connection& conn, const TreasuryAdvance& a);
// Moves a granted advance to `status`; false when it is no longer granted.
bool set_granted_advance_status(Connection& conn, const std::string& company_id,
                                const std::string& id, const std::string& status, std::int64_t now);
// Deletes a granted advance; false when it is no longer granted.
bool delete_granted_advance(Connection& conn, const std::string& company_id, const std::string& id);
// The months (YYYY-MM) of the advance's grant note.
std::vector<std::string> advance_note_months(Connection& conn, const std::string& company_id,
                                             const std::string& id);

}  // namespace tovanel::db
