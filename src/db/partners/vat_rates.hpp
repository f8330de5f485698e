#pragma once
// The VAT-rate catalogue shared by every company.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct VatRate {
  std::string id;
  std::string rate;
  std::string label;
  bool active = true;
  std::int64_t sort_order = 0;
  std::int64_t created_at = 0;
};

struct NewVatRate {
  std::string rate;
  std::string label;
  bool active = true;
  std::int64_t sort_order = 0;
};

// Ordered by sort order, then by the numeric value of the rate.
std::vector<VatRate> list_vat_rates(Pool& pool, bool active_only);
// NotFound when no row has the id.
VatRate fetch_vat_rate(Pool& pool, const std::string& id);
// Answers the new row's id (a version-7 UUID).
std::string insert_vat_rate(Pool& pool, const NewVatRate& rate);
void update_vat_rate(Pool& pool, const VatRate& merged);
void set_vat_rate_active(Pool& pool, const std::string& id, bool active);
// False when no row was deleted.
bool delete_vat_rate(Pool& pool, const std::string& id);

}  // namespace tovanel::db
