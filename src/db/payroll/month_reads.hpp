#pragma once
// The rows one payroll month reads besides the employees, each as stored (amounts as
// text): the caller decides what an unreadable amount means. All take the connection of
// the caller's read transaction, so the month is read as of one moment.

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::db {

struct MedicalLeaveRow {
  std::string id;
  std::string employee_id;
  std::string serie;
  std::string numar;
  std::string cod_indemnizatie;
  std::string data_acordare;
  std::string data_inceput;
  std::string data_sfarsit;
  std::int64_t zile_angajator = 0;
  std::int64_t zile_fnuass = 0;
  std::string baza_calcul;
  std::int64_t zile_baza = 0;
  std::string suma_angajator;
  std::string suma_fnuass;
  std::int64_t procent = 0;
  std::int64_t loc_prescriere = 0;
  std::string cod_boala;
};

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

// By employee, then first day.
std::vector<MedicalLeaveRow> month_medical_leaves(Connection& conn, const std::string& company_id,
                                                  const std::string& period);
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
