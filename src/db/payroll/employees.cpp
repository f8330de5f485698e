#include "db/payroll/employees.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

#define EMPLOYEE_COLUMNS                                                                          \
  "id, company_id, cnp, full_name, gross_salary, personal_deduction, "                            \
  "deducere_suplimentara_copii, employment_date, contract_end_date, active, tip_asigurat, "       \
  "pensionar, tip_contract, ore_norma, exceptie_cas_min, sediu_cif, beneficiar_suma_netaxabila, " \
  "functia, cod_cor, created_at, updated_at, persoane_intretinere"

constexpr const char* kPayrollEmployeesList =
    "SELECT " EMPLOYEE_COLUMNS
    " FROM employees WHERE company_id = ?1 ORDER BY active DESC, full_name";
constexpr const char* kPayrollEmployeesGet =
    "SELECT " EMPLOYEE_COLUMNS " FROM employees WHERE id = ?1 AND company_id = ?2";
constexpr const char* kPayrollEmployeesInsert =
    "INSERT INTO employees (id, company_id, cnp, full_name, gross_salary, personal_deduction, "
    "deducere_suplimentara_copii, employment_date, contract_end_date, active, tip_asigurat, "
    "pensionar, tip_contract, ore_norma, exceptie_cas_min, sediu_cif, beneficiar_suma_netaxabila, "
    "functia, cod_cor, created_at, updated_at, persoane_intretinere) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,1,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?19,?20)";
constexpr const char* kPayrollEmployeesUpdate =
    "UPDATE employees SET cnp=?3, full_name=?4, gross_salary=?5, personal_deduction=?6, "
    "employment_date=?7, contract_end_date=?8, active=?9, tip_asigurat=?10, pensionar=?11, "
    "tip_contract=?12, ore_norma=?13, exceptie_cas_min=?14, sediu_cif=?15, "
    "beneficiar_suma_netaxabila=?16, functia=?17, cod_cor=?18, updated_at=?19, "
    "deducere_suplimentara_copii=?20, persoane_intretinere=?21 WHERE id=?1 AND company_id=?2";
constexpr const char* kPayrollEmployeesDelete =
    "DELETE FROM employees WHERE id=?1 AND company_id=?2";

#undef EMPLOYEE_COLUMNS

Employee read_employee(const Statement& st) {
  Employee e;
  e.id = text(st, 0, "id");
  e.company_id = text(st, 1, "company_id");
  e.cnp = text(st, 2, "cnp");
  e.full_name = text(st, 3, "full_name");
  e.gross_salary = text(st, 4, "gross_salary");
  e.personal_deduction = text(st, 5, "personal_deduction");
  e.deducere_suplimentara_copii = text(st, 6, "deducere_suplimentara_copii");
  e.employment_date = st.optional_text(7);
  e.contract_end_date = st.optional_text(8);
  e.active = flag(st, 9, "active");
  e.tip_asigurat = text(st, 10, "tip_asigurat");
  e.pensionar = flag(st, 11, "pensionar");
  e.tip_contract = text(st, 12, "tip_contract");
  e.ore_norma = int64(st, 13, "ore_norma");
  e.exceptie_cas_min = text(st, 14, "exceptie_cas_min");
  e.sediu_cif = text(st, 15, "sediu_cif");
  e.beneficiar_suma_netaxabila = flag(st, 16, "beneficiar_suma_netaxabila");
  e.functia = text(st, 17, "functia");
  e.cod_cor = text(st, 18, "cod_cor");
  e.created_at = int64(st, 19, "created_at");
  e.updated_at = int64(st, 20, "updated_at");
  if (!st.is_null(21)) e.persoane_intretinere = st.int64(21);
  return e;
}

}  // namespace

std::vector<Employee> list_payroll_employees(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  return list_payroll_employees(*conn, company_id);
}

std::vector<Employee> list_payroll_employees(Connection& conn, const std::string& company_id) {
  auto st = conn.prepare(kPayrollEmployeesList);
  st.bind(1, company_id);
  std::vector<Employee> out;
  while (st.step()) out.push_back(read_employee(st));
  return out;
}

Employee get_employee(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kPayrollEmployeesGet);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_employee(st);
}

void insert_employee(Pool& pool, const Employee& e) {
  auto conn = pool.acquire();
  conn->prepare(kPayrollEmployeesInsert)
      .bind(1, e.id)
      .bind(2, e.company_id)
      .bind(3, e.cnp)
      .bind(4, e.full_name)
      .bind(5, e.gross_salary)
      .bind(6, e.personal_deduction)
      .bind(7, e.deducere_suplimentara_copii)
      .bind(8, e.employment_date)
      .bind(9, e.contract_end_date)
      .bind(10, e.tip_asigurat)
      .bind(11, e.pensionar)
      .bind(12, e.tip_contract)
      .bind(13, e.ore_norma)
      .bind(14, e.exceptie_cas_min)
      .bind(15, e.sediu_cif)
      .bind(16, e.beneficiar_suma_netaxabila)
      .bind(17, e.functia)
      .bind(18, e.cod_cor)
      .bind(19, e.created_at)
      .bind(20, e.persoane_intretinere)
      .exec();
}

void update_employee(Pool& pool, const Employee& e) {
  auto conn = pool.acquire();
  conn->prepare(kPayrollEmployeesUpdate)
      .bind(1, e.id)
      .bind(2, e.company_id)
      .bind(3, e.cnp)
      .bind(4, e.full_name)
      .bind(5, e.gross_salary)
      .bind(6, e.personal_deduction)
      .bind(7, e.employment_date)
      .bind(8, e.contract_end_date)
      .bind(9, e.active)
      .bind(10, e.tip_asigurat)
      .bind(11, e.pensionar)
      .bind(12, e.tip_contract)
      .bind(13, e.ore_norma)
      .bind(14, e.exceptie_cas_min)
      .bind(15, e.sediu_cif)
      .bind(16, e.beneficiar_suma_netaxabila)
      .bind(17, e.functia)
      .bind(18, e.cod_cor)
      .bind(19, e.updated_at)
      .bind(20, e.deducere_suplimentara_copii)
      .bind(21, e.persoane_intretinere)
      .exec();
}

void delete_employee(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kPayrollEmployeesDelete).bind(1, id).bind(2, company_id).exec();
}

}  // namespace tovanel::db
