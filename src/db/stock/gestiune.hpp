#pragma once
// A company's warehouses. Every company has one default warehouse, created on first need,
// which can be renamed but never deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Gestiune {
  std::string id;
  std::string company_id;
  std::string cod;
  std::string denumire;
  std::string tip;
  std::string metoda_evaluare;
  std::string cont_stoc;
  std::optional<std::string> adresa;
  std::int64_t dispersata_teritorial = 0;
  std::int64_t is_default = 0;
  std::int64_t activ = 1;
  std::int64_t created_at = 0;
};

struct GestiuneInput {
  std::string cod;
  std::string denumire;
  std::optional<std::string> tip;
  std::optional<std::string> metoda_evaluare;
  std::optional<std::string> cont_stoc;
  std::optional<std::string> adresa;
  std::optional<bool> dispersata_teritorial;
};

// NotFound unless the warehouse is the company's.
Gestiune fetch_gestiune(Connection& conn, std::string_view company_id, std::string_view id);
bool check_gestiune_exists(Connection& conn, std::string_view company_id, std::string_view id);
// The id of the company's default warehouse, inserted ("gest-default-" + company) when missing.
std::string ensure_default_gestiune(Connection& conn, std::string_view company_id);
std::string ensure_default_gestiune(Pool& pool, std::string_view company_id);

Gestiune create_gestiune(Pool& pool, std::string_view company_id, const GestiuneInput& input);
Gestiune update_gestiune(Pool& pool, std::string_view company_id, std::string_view id,
                         const GestiuneInput& input);
void delete_gestiune(Pool& pool, std::string_view company_id, std::string_view id);
// The default warehouse first, then by code.
std::vector<Gestiune> list_gestiuni(Pool& pool, std::string_view company_id);

}  // namespace tovanel::db
