#include "db/payroll/treasury_advances.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbTreasuryAdvancesColumns =
    "SELECT id, company_id, employee_id, amount, currency, granted_date, method, status, notes, "
    "created_at, updated_at FROM treasury_advances";
constexpr const char* kDbTreasuryAdvancesListWhere =
    " WHERE company_id=?1 ORDER BY granted_date DESC, created_at "
    "DESC";
constexpr const char* kDbTreasuryAdvancesGetWhere = " WHERE id=?1 AND company_id=?2";
constexpr const char* kDbTreasuryAdvancesInsert =
    "INSERT INTO treasury_advances (id, company_id, employee_id, amount, currency, granted_date, "
    "method, status, notes, created_at, updated_at) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,'granted',?8,?9,?9)";
constexpr const char* kDbTreasuryAdvancesSetStatus =
    "UPDATE treasury_advances SET status=?1, updated_at=?2 WHERE id=?3 AND company_id=?4 "
    "AND status='granted'";
constexpr const char* kDbTreasuryAdvancesDelete =
    "DELETE FROM treasury_advances WHERE id=?1 AND company_id=?2 AND status='granted'";
constexpr const char* kDbTreasuryAdvancesNoteMonths =
    "SELECT DISTINCT substr(transaction_date,1,7) FROM gl_journal WHERE company_id=?1 AND "
    "source_type='AVANS_TREZORERIE' AND source_id=?2";

TreasuryAdvance read_advance(const Statement& st) {
  TreasuryAdvance a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.employee_id = st.optional_text(2);
  a.amount = text(st, 3, "amount");
  a.currency = text(st, 4, "currency");
  a.granted_date = text(st, 5, "granted_date");
  a.method = text(st, 6, "method");
  a.status = text(st, 7, "status");
  a.notes = st.optional_text(8);
  a.created_at = int64(st, 9, "created_at");
  a.updated_at = int64(st, 10, "updated_at");
  return a;
}

}  // namespace

std::vector<TreasuryAdvance> list_treasury_advances(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbTreasuryAdvancesColumns) + kDbTreasuryAdvancesListWhere);
  st.bind(1, company_id);
  std::vector<TreasuryAdvance> out;
  while (st.step()) out.push_back(read_advance(st));
  return out;
}

TreasuryAdvance fetch_treasury_advance(Connection& conn, const std::string& company_id,
                                       const std::string& id) {
  auto st = conn.prepare(std::string(kDbTreasuryAdvancesColumns) + kDbTreasuryAdvancesGetWhere);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_advance(st);
}

void insert_treasury_advance(Connection& conn, const TreasuryAdvance& a) {
  conn.prepare(kDbTreasuryAdvancesInsert)
      .bind(1, a.id)
      .bind(2, a.company_id)
      .bind(3, a.employee_id)
      .bind(4, a.amount)
      .bind(5, a.currency)
      .bind(6, a.granted_date)
      .bind(7, a.method)
      .bind(8, a.notes)
      .bind(9, a.created_at)
      .exec();
}

bool set_granted_advance_status(Connection& conn, const std::string& company_id,
                                const std::string& id, const std::string& status,
                                std::int64_t now) {
  return conn.prepare(kDbTreasuryAdvancesSetStatus)
             .bind(1, status)
             .bind(2, now)
             .bind(3, id)
             .bind(4, company_id)
             .exec() > 0;
}

bool delete_granted_advance(Connection& conn, const std::string& company_id,
                            const std::string& id) {
  return conn.prepare(kDbTreasuryAdvancesDelete).bind(1, id).bind(2, company_id).exec() > 0;
}

std::vector<std::string> advance_note_months(Connection& conn, const std::string& company_id,
                                             const std::string& id) {
  auto st = conn.prepare(kDbTreasuryAdvancesNoteMonths);
  st.bind(1, company_id).bind(2, id);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace tovanel::db
