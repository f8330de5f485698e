#include "db/period_locks.hpp"

#include <fmt/format.h>

#include "db/audit.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kPeriodLocksInsert =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(company_id, period) DO NOTHING";
constexpr const char* kPeriodLocksDelete =
    "DELETE FROM period_locks WHERE company_id = ?1 AND period = ?2";
constexpr const char* kCheck =
    "SELECT 1 FROM period_locks WHERE company_id = ?1 AND period = ?2 LIMIT 1";
constexpr const char* kFetch =
    "SELECT id, company_id, period, locked_at, source, locked_by, note FROM period_locks "
    "WHERE company_id = ?1 ORDER BY period DESC";
constexpr const char* kFetchOne =
    "SELECT id, company_id, period, locked_at, source, locked_by, note FROM period_locks "
    "WHERE company_id = ?1 AND period = ?2";
constexpr const char* kPeriodLocksSource =
    "SELECT source FROM period_locks WHERE company_id = ?1 AND period = ?2 LIMIT 1";
constexpr const char* kManualLock = "blocare manuală";
constexpr const char* kFiledLock = "declarație depusă";
constexpr const char* kRange =
    "SELECT period FROM period_locks WHERE company_id = ?1 AND period >= SUBSTR(?2, 1, 7) "
    "AND period <= SUBSTR(?3, 1, 7) ORDER BY period";

}  // namespace

void insert_period_lock(Pool& pool, std::string_view company_id, std::string_view period,
                        std::string_view source, const std::optional<std::string>& locked_by,
                        const std::optional<std::string>& note) {
  auto now = util::unix_seconds_now();
  auto conn = pool.acquire();
  conn->prepare(kPeriodLocksInsert)
      .bind(1, util::uuid_v7())
      .bind(2, company_id)
      .bind(3, period)
      .bind(4, static_cast<std::int64_t>(now))
      .bind(5, source)
      .bind(6, locked_by)
      .bind(7, note)
      .exec();
}

void delete_period_lock(Pool& pool, std::string_view company_id, std::string_view period) {
  {
    auto conn = pool.acquire();
    conn->prepare(kPeriodLocksDelete).bind(1, company_id).bind(2, period).exec();
  }
  write_audit_log(pool, "PERIOD_UNLOCK", "period_lock", period, std::string(company_id),
                  std::nullopt);
}

std::optional<PeriodLock> remove_period_lock(Pool& pool, std::string_view company_id,
                                             std::string_view period) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::optional<PeriodLock> removed;
  {
    auto st = conn->prepare(kFetchOne);
    st.bind(1, company_id).bind(2, period);
    if (st.step())
      removed = PeriodLock{st.text(0), st.text(1),          st.text(2),         st.int64(3),
                           st.text(4), st.optional_text(5), st.optional_text(6)};
  }
  conn->prepare(kPeriodLocksDelete).bind(1, company_id).bind(2, period).exec();
  tx.commit();
  return removed;
}

bool check_period_lock(Connection& conn, std::string_view company_id, std::string_view period) {
  // Cached: a journal generation asks once per note.
  auto st = conn.cached(kCheck);
  st.bind(1, company_id).bind(2, period);
  return st.step();
}

bool check_period_lock(Pool& pool, std::string_view company_id, std::string_view period) {
  auto conn = pool.acquire();
  return check_period_lock(*conn, company_id, period);
}

std::string period_lock_kind(Connection& conn, std::string_view company_id,
                             std::string_view period) {
  auto st = conn.cached(kPeriodLocksSource);
  st.bind(1, company_id).bind(2, period);
  return st.step() && st.text(0) == "manual" ? kManualLock : kFiledLock;
}

std::string period_lock_kind(Pool& pool, std::string_view company_id, std::string_view period) {
  auto conn = pool.acquire();
  return period_lock_kind(*conn, company_id, period);
}

void refuse_locked_months(Connection& conn, std::string_view company_id, Statement& months,
                          std::string_view message) {
  while (months.step()) {
    const std::string month = months.text(0);
    if (check_period_lock(conn, company_id, month))
      throw AppError::validation(
          fmt::format(fmt::runtime(message), month,
                      fmt::arg("lock", period_lock_kind(conn, company_id, month))));
  }
}

std::vector<PeriodLock> fetch_period_locks(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kFetch);
  st.bind(1, company_id);
  std::vector<PeriodLock> out;
  while (st.step()) {
    out.push_back({st.text(0), st.text(1), st.text(2), st.int64(3), st.text(4), st.optional_text(5),
                   st.optional_text(6)});
  }
  return out;
}

std::vector<std::string> list_locked_periods_in_range(Pool& pool, std::string_view company_id,
                                                      std::string_view start,
                                                      std::string_view end) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kRange);
  st.bind(1, company_id).bind(2, start).bind(3, end);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace tovanel::db
