#include "db/payroll/pontaj.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbPontajColumns =
    "SELECT id, company_id, employee_id, period, worked_days, overtime_hours, night_hours, "
    "absence_days, leave_days, notes, created_at, updated_at FROM pontaje";
constexpr const char* kDbPontajListWhere =
    " WHERE company_id=?1 AND period=?2 ORDER BY employee_id, "
    "created_at";
constexpr const char* kDbPontajGetWhere = " WHERE id=?1 AND company_id=?2";
constexpr const char* kDbPontajInsert =
    "INSERT INTO pontaje (id, company_id, employee_id, period, worked_days, overtime_hours, "
    "night_hours, absence_days, leave_days, notes, created_at, updated_at) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?11)";
constexpr const char* kDbPontajUpdate =
    "UPDATE pontaje SET worked_days=?3, overtime_hours=?4, night_hours=?5, absence_days=?6, "
    "leave_days=?7, notes=?8, updated_at=?9 WHERE id=?1 AND company_id=?2";
constexpr const char* kDbPontajDelete = "DELETE FROM pontaje WHERE id=?1 AND company_id=?2";

Pontaj read_pontaj(const Statement& st) {
  Pontaj p;
  p.id = text(st, 0, "id");
  p.company_id = text(st, 1, "company_id");
  p.employee_id = text(st, 2, "employee_id");
  p.period = text(st, 3, "period");
  p.worked_days = int64(st, 4, "worked_days");
  p.overtime_hours = text(st, 5, "overtime_hours");
  p.night_hours = text(st, 6, "night_hours");
  p.absence_days = int64(st, 7, "absence_days");
  p.leave_days = int64(st, 8, "leave_days");
  p.notes = text(st, 9, "notes");
  p.created_at = int64(st, 10, "created_at");
  p.updated_at = int64(st, 11, "updated_at");
  return p;
}

}  // namespace

std::vector<Pontaj> list_pontaje(Pool& pool, const std::string& company_id,
                                 const std::string& period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbPontajColumns) + kDbPontajListWhere);
  st.bind(1, company_id).bind(2, period);
  std::vector<Pontaj> out;
  while (st.step()) out.push_back(read_pontaj(st));
  return out;
}

Pontaj fetch_pontaj(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbPontajColumns) + kDbPontajGetWhere);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_pontaj(st);
}

void insert_pontaj(Pool& pool, const Pontaj& p) {
  auto conn = pool.acquire();
  conn->prepare(kDbPontajInsert)
      .bind(1, p.id)
      .bind(2, p.company_id)
      .bind(3, p.employee_id)
      .bind(4, p.period)
      .bind(5, p.worked_days)
      .bind(6, p.overtime_hours)
      .bind(7, p.night_hours)
      .bind(8, p.absence_days)
      .bind(9, p.leave_days)
      .bind(10, p.notes)
      .bind(11, p.created_at)
      .exec();
}

void update_pontaj(Pool& pool, const Pontaj& p) {
  auto conn = pool.acquire();
  conn->prepare(kDbPontajUpdate)
      .bind(1, p.id)
      .bind(2, p.company_id)
      .bind(3, p.worked_days)
      .bind(4, p.overtime_hours)
      .bind(5, p.night_hours)
      .bind(6, p.absence_days)
      .bind(7, p.leave_days)
      .bind(8, p.notes)
      .bind(9, p.updated_at)
      .exec();
}

void delete_pontaj(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kDbPontajDelete).bind(1, id).bind(2, company_id).exec();
}

}  // namespace tovanel::db
