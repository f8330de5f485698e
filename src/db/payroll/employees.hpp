#pragma once
// The employee register of a company.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Employee {
  std::string id;
  std::string company_id;
  std::string cnp;
  std::string full_name;
  std::string gross_salary;
  std::string personal_deduction;
  std::string deducere_suplimentara_copii;
  std::optional<std::string> employment_date;
  std::optional<std::string> contract_end_date;
  bool active = true;
  std::string tip_asigurat = "1";
  bool pensionar = false;
  std::string tip_contract = "N";
  std::int64_t ore_norma = 8;
  std::string exceptie_cas_min;
  std::string sediu_cif;
  bool beneficiar_suma_netaxabila = false;
  std::string functia;
  std::string cod_cor;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  // Dependants for the month's basic personal deduction; nullopt: no basic deduction.
  std::optional<std::int64_t> persoane_intretinere;
};

// Every employee of the company, active first, then by name (byte order).
std::vector<Employee> list_payroll_employees(Pool& pool, const std::string& company_id);
std::vector<Employee> list_payroll_employees(Connection& conn, const std::string& company_id);
// NotFound when the company has no employee with that id.
Employee get_employee(Pool& pool, const std::string& id, const std::string& company_id);
// Inserts `e` as a new active row with its id and times.
void insert_employee(Pool& pool, const Employee& e);
void update_employee(Pool& pool, const Employee& e);
void delete_employee(Pool& pool, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
