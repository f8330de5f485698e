#pragma once
// A company's secondary offices: work points with a fiscal code of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct SecondaryOffice {
  std::string id;
  std::string company_id;
  std::string cif;
  std::string name;
  std::int64_t created_at = 0;
};

// Ordered by CIF text.
std::vector<SecondaryOffice> list_secondary_offices(Pool& pool, const std::string& company_id);
// A CIF the company already has is a Database error whose text names UNIQUE.
void insert_secondary_office(Pool& pool, const SecondaryOffice& office);
void delete_secondary_office(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
