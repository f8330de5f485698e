#include "db/payroll/additions.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kListSporuri =
    "SELECT id, company_id, employee_id, period, amount, kind, description, created_at, "
    "updated_at FROM payroll_sporuri WHERE company_id=?1 AND period=?2 ORDER BY employee_id, kind";
constexpr const char* kGetSpor =
    "SELECT id, company_id, employee_id, period, amount, kind, description, created_at, "
    "updated_at FROM payroll_sporuri WHERE id=?1 AND company_id=?2";
constexpr const char* kInsertSpor =
    "INSERT INTO payroll_sporuri (id, company_id, employee_id, period, amount, kind, description, "
    "created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?8)";
constexpr const char* kUpdateSpor =
    "UPDATE payroll_sporuri SET amount=?3, kind=?4, description=?5, updated_at=?6 "
    "WHERE id=?1 AND company_id=?2";
constexpr const char* kDeleteSpor = "DELETE FROM payroll_sporuri WHERE id=?1 AND company_id=?2";

constexpr const char* kListRetineri =
    "SELECT id, company_id, employee_id, period, amount, kind, creditor, account, priority, "
    "created_at, updated_at FROM payroll_retineri WHERE company_id=?1 AND period=?2 "
    "ORDER BY employee_id, priority, created_at";
constexpr const char* kGetRetinere =
    "SELECT id, company_id, employee_id, period, amount, kind, creditor, account, priority, "
    "created_at, updated_at FROM payroll_retineri WHERE id=?1 AND company_id=?2";
constexpr const char* kInsertRetinere =
    "INSERT INTO payroll_retineri (id, company_id, employee_id, period, amount, kind, creditor, "
    "account, priority, created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?10)";
constexpr const char* kUpdateRetinere =
    "UPDATE payroll_retineri SET amount=?3, kind=?4, creditor=?5, account=?6, priority=?7, "
    "updated_at=?8 WHERE id=?1 AND company_id=?2";
constexpr const char* kDeleteRetinere =
    "DELETE FROM payroll_retineri WHERE id=?1 AND company_id=?2";

Spor read_spor(const Statement& st) {
  Spor s;
  s.id = text(st, 0, "id");
  s.company_id = text(st, 1, "company_id");
  s.employee_id = text(st, 2, "employee_id");
  s.period = text(st, 3, "period");
  s.amount = text(st, 4, "amount");
  s.kind = text(st, 5, "kind");
  s.description = text(st, 6, "description");
  s.created_at = int64(st, 7, "created_at");
  s.updated_at = int64(st, 8, "updated_at");
  return s;
}

Retinere read_retinere(const Statement& st) {
  Retinere r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.employee_id = text(st, 2, "employee_id");
  r.period = text(st, 3, "period");
  r.amount = text(st, 4, "amount");
  r.kind = text(st, 5, "kind");
  r.creditor = text(st, 6, "creditor");
  r.account = text(st, 7, "account");
  r.priority = int64(st, 8, "priority");
  r.created_at = int64(st, 9, "created_at");
  r.updated_at = int64(st, 10, "updated_at");
  return r;
}

}  // namespace

std::vector<Spor> list_sporuri(Pool& pool, const std::string& company_id,
                               const std::string& period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kListSporuri);
  st.bind(1, company_id).bind(2, period);
  std::vector<Spor> out;
  while (st.step()) out.push_back(read_spor(st));
  return out;
}

Spor get_spor(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kGetSpor);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_spor(st);
}

void insert_spor(Pool& pool, const Spor& s) {
  auto conn = pool.acquire();
  conn->prepare(kInsertSpor)
      .bind(1, s.id)
      .bind(2, s.company_id)
      .bind(3, s.employee_id)
      .bind(4, s.period)
      .bind(5, s.amount)
      .bind(6, s.kind)
      .bind(7, s.description)
      .bind(8, s.created_at)
      .exec();
}

void update_spor(Pool& pool, const Spor& s) {
  auto conn = pool.acquire();
  conn->prepare(kUpdateSpor)
      .bind(1, s.id)
      .bind(2, s.company_id)
      .bind(3, s.amount)
      .bind(4, s.kind)
      .bind(5, s.description)
      .bind(6, s.updated_at)
      .exec();
}

void delete_spor(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kDeleteSpor).bind(1, id).bind(2, company_id).exec();
}

std::vector<Retinere> list_retineri(Pool& pool, const std::string& company_id,
                                    const std::string& period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kListRetineri);
  st.bind(1, company_id).bind(2, period);
  std::vector<Retinere> out;
  while (st.step()) out.push_back(read_retinere(st));
  return out;
}

Retinere get_retinere(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kGetRetinere);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_retinere(st);
}

void insert_retinere(Pool& pool, const Retinere& r) {
  auto conn = pool.acquire();
  conn->prepare(kInsertRetinere)
      .bind(1, r.id)
      .bind(2, r.company_id)
      .bind(3, r.employee_id)
      .bind(4, r.period)
      .bind(5, r.amount)
      .bind(6, r.kind)
      .bind(7, r.creditor)
      .bind(8, r.account)
      .bind(9, r.priority)
      .bind(10, r.created_at)
      .exec();
}

void update_retinere(Pool& pool, const Retinere& r) {
  auto conn = pool.acquire();
  conn->prepare(kUpdateRetinere)
      .bind(1, r.id)
      .bind(2, r.company_id)
      .bind(3, r.amount)
      .bind(4, r.kind)
      .bind(5, r.creditor)
      .bind(6, r.account)
      .bind(7, r.priority)
      .bind(8, r.updated_at)
      .exec();
}

void delete_retinere(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kDeleteRetinere).bind(1, id).bind(2, company_id).exec();
}

}  // namespace tovanel::db
