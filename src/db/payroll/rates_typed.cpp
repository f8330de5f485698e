#include "db/payroll/rates_typed.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kTypedRatesColumns =
    "SELECT month, min_wage, min_wage_source, carve_out, carve_out_source, "
    "carve_out_gross_ceiling, carve_out_gross_ceiling_source, typed_by, typed_at "
    "FROM payroll_rates_typed ";
constexpr const char* kTypedRatesUpsert =
    "INSERT INTO payroll_rates_typed (month, min_wage, min_wage_source, carve_out, "
    "carve_out_source, carve_out_gross_ceiling, carve_out_gross_ceiling_source, typed_by) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT (month) DO UPDATE SET min_wage = excluded.min_wage, "
    "min_wage_source = excluded.min_wage_source, carve_out = excluded.carve_out, "
    "carve_out_source = excluded.carve_out_source, "
    "carve_out_gross_ceiling = excluded.carve_out_gross_ceiling, "
    "carve_out_gross_ceiling_source = excluded.carve_out_gross_ceiling_source, "
    "typed_by = excluded.typed_by, typed_at = unixepoch()";
// A run posts its note on the month's last day under the payroll source.
constexpr const char* kMonthRun =
    "SELECT 1 FROM gl_journal WHERE source_type = 'PAYROLL' AND substr(transaction_date, 1, 7) = "
    "?1 LIMIT 1";

TypedPayrollRates read_typed_rates(const Statement& st) {
  TypedPayrollRates r;
  r.month = text(st, 0, "month");
  r.min_wage = text(st, 1, "min_wage");
  r.min_wage_source = text(st, 2, "min_wage_source");
  r.carve_out = text(st, 3, "carve_out");
  r.carve_out_source = text(st, 4, "carve_out_source");
  r.carve_out_gross_ceiling = text(st, 5, "carve_out_gross_ceiling");
  r.carve_out_gross_ceiling_source = text(st, 6, "carve_out_gross_ceiling_source");
  r.typed_by = text(st, 7, "typed_by");
  r.typed_at = int64(st, 8, "typed_at");
  return r;
}

}  // namespace

std::optional<TypedPayrollRates> typed_payroll_rates(Pool& pool, const std::string& month) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kTypedRatesColumns) + "WHERE month = ?1");
  st.bind(1, month);
  if (!st.step()) return std::nullopt;
  return read_typed_rates(st);
}

std::vector<TypedPayrollRates> list_typed_payroll_rates(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kTypedRatesColumns) + "ORDER BY month");
  std::vector<TypedPayrollRates> out;
  while (st.step()) out.push_back(read_typed_rates(st));
  return out;
}

bool store_typed_payroll_rates(Pool& pool, const TypedPayrollRates& r) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto st = conn->prepare(kMonthRun);
    st.bind(1, r.month);
    if (st.step()) return false;
  }
  conn->prepare(kTypedRatesUpsert)
      .bind(1, r.month)
      .bind(2, r.min_wage)
      .bind(3, r.min_wage_source)
      .bind(4, r.carve_out)
      .bind(5, r.carve_out_source)
      .bind(6, r.carve_out_gross_ceiling)
      .bind(7, r.carve_out_gross_ceiling_source)
      .bind(8, r.typed_by)
      .exec();
  tx.commit();
  return true;
}

}  // namespace tovanel::db
