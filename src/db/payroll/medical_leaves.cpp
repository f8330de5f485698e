#include "db/payroll/medical_leaves.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kConcediiMedicalLeavesColumns =
    "id, company_id, employee_id, period_ym, serie, numar, cod_indemnizatie, data_acordare, "
    "data_inceput, data_sfarsit, zile_angajator, zile_fnuass, baza_calcul, zile_baza, "
    "suma_angajator, suma_fnuass, procent, loc_prescriere, cod_boala, created_at";
constexpr const char* kListFmt =
    "SELECT {} FROM medical_leaves WHERE company_id=?1 AND period_ym=?2 ORDER BY employee_id, "
    "data_inceput, id";
constexpr const char* kInsertFmt =
    "INSERT INTO medical_leaves ({}) VALUES "
    "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20)";
constexpr const char* kEmployeeOfCompany =
    "SELECT 1 FROM employees WHERE id = ?1 AND company_id = ?2";
constexpr const char* kOverlapCount =
    "SELECT COUNT(*) FROM medical_leaves WHERE company_id = ?1 AND employee_id = ?2 AND "
    "data_inceput <= ?4 AND ?3 <= data_sfarsit";
constexpr const char* kConcediiMedicalLeavesDelete =
    "DELETE FROM medical_leaves WHERE id=?1 AND company_id=?2";

std::string with_columns(const char* fmt_text) {
  std::string sql(fmt_text);
  sql.replace(sql.find("{}"), 2, kConcediiMedicalLeavesColumns);
  return sql;
}

MedicalLeave read_leave(const Statement& st) {
  MedicalLeave m;
  m.id = text(st, 0, "id");
  m.company_id = text(st, 1, "company_id");
  m.employee_id = text(st, 2, "employee_id");
  m.period_ym = text(st, 3, "period_ym");
  m.serie = text(st, 4, "serie");
  m.numar = text(st, 5, "numar");
  m.cod_indemnizatie = text(st, 6, "cod_indemnizatie");
  m.data_acordare = text(st, 7, "data_acordare");
  m.data_inceput = text(st, 8, "data_inceput");
  m.data_sfarsit = text(st, 9, "data_sfarsit");
  m.zile_angajator = int64(st, 10, "zile_angajator");
  m.zile_fnuass = int64(st, 11, "zile_fnuass");
  m.baza_calcul = text(st, 12, "baza_calcul");
  m.zile_baza = int64(st, 13, "zile_baza");
  m.suma_angajator = text(st, 14, "suma_angajator");
  m.suma_fnuass = text(st, 15, "suma_fnuass");
  m.procent = int64(st, 16, "procent");
  m.loc_prescriere = int64(st, 17, "loc_prescriere");
  m.cod_boala = text(st, 18, "cod_boala");
  m.created_at = int64(st, 19, "created_at");
  return m;
}

}  // namespace

std::vector<MedicalLeave> list_medical_leaves_for_period(Connection& conn,
                                                         const std::string& company_id,
                                                         const std::string& period_ym) {
  auto st = conn.prepare(with_columns(kListFmt));
  st.bind(1, company_id).bind(2, period_ym);
  std::vector<MedicalLeave> out;
  while (st.step()) out.push_back(read_leave(st));
  return out;
}

bool employee_in_company(Connection& conn, const std::string& employee_id,
                         const std::string& company_id) {
  auto st = conn.prepare(kEmployeeOfCompany);
  st.bind(1, employee_id).bind(2, company_id);
  return st.step();
}

bool medical_leave_overlaps(Connection& conn, const std::string& company_id,
                            const std::string& employee_id, const std::string& start,
                            const std::string& end) {
  auto st = conn.prepare(kOverlapCount);
  st.bind(1, company_id).bind(2, employee_id).bind(3, start).bind(4, end);
  return st.step() && int64(st, 0, "count") > 0;
}

void insert_medical_leave(Connection& conn, const MedicalLeave& m) {
  conn.prepare(with_columns(kInsertFmt))
      .bind(1, m.id)
      .bind(2, m.company_id)
      .bind(3, m.employee_id)
      .bind(4, m.period_ym)
      .bind(5, m.serie)
      .bind(6, m.numar)
      .bind(7, m.cod_indemnizatie)
      .bind(8, m.data_acordare)
      .bind(9, m.data_inceput)
      .bind(10, m.data_sfarsit)
      .bind(11, m.zile_angajator)
      .bind(12, m.zile_fnuass)
      .bind(13, m.baza_calcul)
      .bind(14, m.zile_baza)
      .bind(15, m.suma_angajator)
      .bind(16, m.suma_fnuass)
      .bind(17, m.procent)
      .bind(18, m.loc_prescriere)
      .bind(19, m.cod_boala)
      .bind(20, m.created_at)
      .exec();
}

bool delete_medical_leave(Connection& conn, const std::string& id, const std::string& company_id) {
  conn.prepare(kConcediiMedicalLeavesDelete).bind(1, id).bind(2, company_id).exec();
  return conn.changes() > 0;
}

}  // namespace tovanel::db
