#pragma once
// A company's overrides of the payroll accounts and per-diem amounts, at most one row; a
// NULL column and a company without a row take the default kept here.

#include <array>
#include <optional>
#include <string>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct PayrollConfig {
  std::string cheltuieli_salarii = "641";
  std::string salarii_datorate = "421";
  std::string cas = "4315";
  std::string cass = "4316";
  std::string impozit = "444";
  std::string cheltuieli_cam = "646";
  std::string cam = "436";
  std::string concedii = "4373";
  std::string cheltuieli_concedii = "6458";
  std::string net_casa = "5311";
  std::string net_banca = "5121";
  std::string diurna_interna = "23.00";
  std::string diurna_plafon_neimpozabil = "57.50";
  std::string diurna_cazare = "265.00";
  bool is_override = false;
};

// The fourteen stored values in column order; nullopt falls back to the default.
using PayrollConfigValues = std::array<std::optional<std::string>, 14>;

PayrollConfig default_payroll_config();
PayrollConfig get_payroll_config(Pool& pool, const std::string& company_id);
// The stored non-taxable daily ceiling; nullopt when none or blank.
std::optional<std::string> get_diurna_ceiling(Pool& pool, const std::string& company_id);
// Replaces the whole row (NULL where a value is absent).
void set_payroll_config(Pool& pool, const std::string& company_id, const PayrollConfigValues& v);
void reset_payroll_config(Pool& pool, const std::string& company_id);

}  // namespace tovanel::db
