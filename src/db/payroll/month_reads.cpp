#include "db/payroll/month_reads.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kLeaves =
    "SELECT id, employee_id, serie, numar, cod_indemnizatie, data_acordare, data_inceput, "
    "data_sfarsit, zile_angajator, zile_fnuass, baza_calcul, zile_baza, suma_angajator, "
    "suma_fnuass, procent, loc_prescriere, cod_boala FROM medical_leaves WHERE company_id=?1 AND "
    "period_ym=?2 "
    "ORDER BY employee_id, data_inceput, id";
constexpr const char* kExtraIncome =
    "SELECT id, employee_id, amount FROM payroll_extra_income WHERE company_id=?1 AND period=?2 "
    "AND period_lock_status='open' ORDER BY employee_id, id";
constexpr const char* kSporuri =
    "SELECT id, employee_id, amount FROM payroll_sporuri WHERE company_id=?1 AND period=?2 "
    "ORDER BY employee_id, kind";
constexpr const char* kRetineri =
    "SELECT id, employee_id, amount, kind, account FROM payroll_retineri "
    "WHERE company_id=?1 AND period=?2 ORDER BY employee_id, priority, created_at, id";
constexpr const char* kTimesheets =
    "SELECT employee_id, worked_days FROM pontaje WHERE company_id=?1 AND period=?2 "
    "ORDER BY employee_id";

Statement month_query(Connection& conn, const char* sql, const std::string& company_id,
                      const std::string& period) {
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, period);
  return st;
}

}  // namespace

std::vector<MedicalLeaveRow> month_medical_leaves(Connection& conn, const std::string& company_id,
                                                  const std::string& period) {
  auto st = month_query(conn, kLeaves, company_id, period);
  std::vector<MedicalLeaveRow> out;
  while (st.step()) {
    MedicalLeaveRow r;
    r.id = row::text(st, 0, "id");
    r.employee_id = row::text(st, 1, "employee_id");
    r.serie = row::text(st, 2, "serie");
    r.numar = row::text(st, 3, "numar");
    r.cod_indemnizatie = row::text(st, 4, "cod_indemnizatie");
    r.data_acordare = row::text(st, 5, "data_acordare");
    r.data_inceput = row::text(st, 6, "data_inceput");
    r.data_sfarsit = row::text(st, 7, "data_sfarsit");
    r.zile_angajator = row::int64(st, 8, "zile_angajator");
    r.zile_fnuass = row::int64(st, 9, "zile_fnuass");
    r.baza_calcul = row::text(st, 10, "baza_calcul");
    r.zile_baza = row::int64(st, 11, "zile_baza");
    r.suma_angajator = row::text(st, 12, "suma_angajator");
    r.suma_fnuass = row::text(st, 13, "suma_fnuass");
    r.procent = row::int64(st, 14, "procent");
    r.loc_prescriere = row::int64(st, 15, "loc_prescriere");
    r.cod_boala = row::text(st, 16, "cod_boala");
    out.push_back(std::move(r));
  }
  return out;
}

namespace {
std::vector<EmployeeAmountRow> amount_rows(Statement st) {
  std::vector<EmployeeAmountRow> out;
  while (st.step()) {
    out.push_back(
        {row::text(st, 0, "id"), row::text(st, 1, "employee_id"), row::text(st, 2, "amount")});
  }
  return out;
}
}  // namespace

std::vector<EmployeeAmountRow> month_extra_income(Connection& conn, const std::string& company_id,
                                                  const std::string& period) {
  return amount_rows(month_query(conn, kExtraIncome, company_id, period));
}

std::vector<EmployeeAmountRow> month_sporuri(Connection& conn, const std::string& company_id,
                                             const std::string& period) {
  return amount_rows(month_query(conn, kSporuri, company_id, period));
}

std::vector<RetinereRow> month_retineri(Connection& conn, const std::string& company_id,
                                        const std::string& period) {
  auto st = month_query(conn, kRetineri, company_id, period);
  std::vector<RetinereRow> out;
  while (st.step()) {
    out.push_back({row::text(st, 0, "id"), row::text(st, 1, "employee_id"),
                   row::text(st, 2, "amount"), row::text(st, 3, "kind"),
                   row::text(st, 4, "account")});
  }
  return out;
}

std::vector<TimesheetRow> month_timesheets(Connection& conn, const std::string& company_id,
                                           const std::string& period) {
  auto st = month_query(conn, kTimesheets, company_id, period);
  std::vector<TimesheetRow> out;
  while (st.step())
    out.push_back({row::text(st, 0, "employee_id"), row::int64(st, 1, "worked_days")});
  return out;
}

}  // namespace tovanel::db
