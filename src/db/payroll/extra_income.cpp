#include "db/payroll/extra_income.hpp"

#include "db/row.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kExtraIncomeUpsert =
    "INSERT INTO payroll_extra_income (id, company_id, employee_id, period, kind, source, "
    "source_ref, amount, flag_cas, flag_cass, flag_impozit, flag_cam, period_lock_status, "
    "created_at, updated_at) VALUES (?1,?2,?3,?4,'venit_asimilat','diurna_decont',?5,?6,1,1,1,1,"
    "?7,?8,?8) ON CONFLICT(company_id, source_ref, employee_id, period) DO UPDATE SET "
    "amount=excluded.amount, period_lock_status=excluded.period_lock_status, "
    "updated_at=excluded.updated_at";
constexpr const char* kExtraIncomeGet =
    "SELECT id, company_id, employee_id, period, kind, source, source_ref, amount, flag_cas, "
    "flag_cass, flag_impozit, flag_cam, period_lock_status, created_at, updated_at "
    "FROM payroll_extra_income WHERE company_id=?1 AND source_ref=?2 AND employee_id=?3 AND "
    "period=?4";

}  // namespace

PayrollExtraIncome upsert_payroll_extra_income(Connection& conn, const std::string& company_id,
                                               const std::string& employee_id,
                                               const std::string& period,
                                               const std::string& source_ref,
                                               const std::string& period_lock_status,
                                               const util::Decimal& amount) {
  const std::int64_t now = util::unix_seconds_now();
  conn.prepare(kExtraIncomeUpsert)
      .bind(1, util::uuid_v7())
      .bind(2, company_id)
      .bind(3, employee_id)
      .bind(4, period)
      .bind(5, source_ref)
      .bind(6, amount.to_string_fixed(2, util::RoundingMode::HalfAwayFromZero))
      .bind(7, period_lock_status)
      .bind(8, now)
      .exec();
  auto st = conn.prepare(kExtraIncomeGet);
  st.bind(1, company_id).bind(2, source_ref).bind(3, employee_id).bind(4, period);
  if (!st.step()) throw AppError::database("payroll_extra_income row missing after upsert");
  PayrollExtraIncome r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.employee_id = text(st, 2, "employee_id");
  r.period = text(st, 3, "period");
  r.kind = text(st, 4, "kind");
  r.source = text(st, 5, "source");
  r.source_ref = text(st, 6, "source_ref");
  r.amount = text(st, 7, "amount");
  r.flag_cas = flag(st, 8, "flag_cas");
  r.flag_cass = flag(st, 9, "flag_cass");
  r.flag_impozit = flag(st, 10, "flag_impozit");
  r.flag_cam = flag(st, 11, "flag_cam");
  r.period_lock_status = text(st, 12, "period_lock_status");
  r.created_at = int64(st, 13, "created_at");
  r.updated_at = int64(st, 14, "updated_at");
  return r;
}

}  // namespace tovanel::db
