#pragma once
// Medical-leave certificates: one row per certificate, read by the payroll of its reporting
// month and passed on to the D112.

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::db {

// A certificate typed without them pays the usual 75 % of ordinary illness and was issued by
// the family doctor (place 1), as the table's own defaults.
struct MedicalLeave {
  std::string id;
  std::string company_id;
  std::string employee_id;
  std::string period_ym;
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
  std::int64_t procent = 75;
  std::int64_t loc_prescriere = 1;
  std::string cod_boala;
  std::int64_t created_at = 0;
};

// The certificates of a reporting month, by employee, then first day. Takes the connection of
// the caller's transaction, so a payroll month reads them as of the moment it reads the rest.
std::vector<MedicalLeave> list_medical_leaves_for_period(Connection& conn,
                                                         const std::string& company_id,
                                                         const std::string& period_ym);
bool employee_in_company(Connection& conn, const std::string& employee_id,
                         const std::string& company_id);
// Another certificate of the employee sharing at least one day with [start, end].
bool medical_leave_overlaps(Connection& conn, const std::string& company_id,
                            const std::string& employee_id, const std::string& start,
                            const std::string& end);
void insert_medical_leave(Connection& conn, const MedicalLeave& m);
// False when the company has no certificate with that id.
bool delete_medical_leave(Connection& conn, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
