#include "db/period_locks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/audit.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kPeriodLocksInsert =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING";
constexpr const char* kPeriodLocksDelete =
    "DELETE FROM period_locks WHERE company_id = ?1 AND period = ?2";
constexpr const char* kDeleteOne = "DELETE FROM period_locks WHERE id = ?1";
// A lock of the books before a return's, so the refusal names the widest lock.
constexpr const char* kCheck =
    "SELECT 1 FROM period_locks WHERE company_id = ?1 AND period = ?2 AND (covers & ?3) != 0 "
    "LIMIT 1";
constexpr const char* kFetch =
    "SELECT id, company_id, period, locked_at, source, locked_by, note FROM period_locks "
    "WHERE company_id = ?1 ORDER BY period DESC, covers DESC";
constexpr const char* kFetchMonth =
    "SELECT id, company_id, period, locked_at, source, locked_by, note FROM period_locks "
    "WHERE company_id = ?1 AND period = ?2 ORDER BY covers DESC";
constexpr const char* kPeriodLocksSource =
    "SELECT source FROM period_locks WHERE company_id = ?1 AND period = ?2 "
    "AND (covers & ?3) != 0 ORDER BY covers DESC, locked_at, id LIMIT 1";
constexpr const char* kManualLock = "blocare manuală";
constexpr const char* kFiledLock = "declarație depusă";
constexpr std::string_view kFiledLockOf = "declarație depusă: {}, care acoperă {}";
constexpr const char* kCoversPayroll = "salariile, dividendele și notele lor";
constexpr const char* kCoversVat = "documentele cu TVA și închiderea TVA";
constexpr const char* kCoversBooks = "toate înregistrările lunii";
constexpr const char* kRange =
    "SELECT DISTINCT period FROM period_locks WHERE company_id = ?1 "
    "AND period >= SUBSTR(?2, 1, 7) AND period <= SUBSTR(?3, 1, 7) AND (covers & ?4) != 0 "
    "ORDER BY period";

std::int64_t bits(Booking booking) { return static_cast<std::int64_t>(booking); }

// The kind of return a lock's source names ("declaration:D300", "declaration-pending:D300"),
// empty for a lock made by hand.
std::string_view filed_kind(std::string_view source) {
  const auto colon = source.find(':');
  return colon == std::string_view::npos ? std::string_view{} : source.substr(colon + 1);
}

PeriodLock lock_of(const Statement& st) {
  return {st.text(0), st.text(1),          st.text(2),         st.int64(3),
          st.text(4), st.optional_text(5), st.optional_text(6)};
}

}  // namespace

Booking booking_of_source(std::string_view source_type) {
  static constexpr std::string_view kVatSources[] = {
      "INVOICE",        "ADVANCE_STORNO",        "RECEIVED_INVOICE", "ADVANCE_RECV_STORNO",
      "FISCAL_RECEIPT", "FISCAL_RECEIPT_SETTLE", "VAT_CLOSE",        "CAPGOOD_ADJ"};
  for (auto s : kVatSources)
    if (s == source_type) return Booking::kVat;
  if (source_type == "PAYROLL" || source_type == "DIVIDEND") return Booking::kPayroll;
  return Booking::kLedger;
}

std::string period_lock_cover(std::string_view source) {
  const std::string_view kind = filed_kind(source);
  if (kind == "D112" || kind == "D205" || kind == "D207") return kCoversPayroll;
  if (kind == "D300" || kind == "D301" || kind == "D390" || kind == "D394") return kCoversVat;
  return kCoversBooks;
}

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

std::vector<PeriodLock> remove_period_lock(Pool& pool, std::string_view company_id,
                                           std::string_view period,
                                           const std::optional<std::string>& source) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::vector<PeriodLock> removed;
  {
    auto st = conn->prepare(kFetchMonth);
    st.bind(1, company_id).bind(2, period);
    while (st.step())
      if (!source || st.text(4) == *source) removed.push_back(lock_of(st));
  }
  for (const auto& lock : removed) conn->prepare(kDeleteOne).bind(1, lock.id).exec();
  tx.commit();
  return removed;
}

bool check_period_lock(Connection& conn, std::string_view company_id, std::string_view period,
                       Booking booking) {
  // Cached: a journal generation asks once per note.
  auto st = conn.cached(kCheck);
  st.bind(1, company_id).bind(2, period).bind(3, bits(booking));
  return st.step();
}

bool check_period_lock(Pool& pool, std::string_view company_id, std::string_view period,
                       Booking booking) {
  auto conn = pool.acquire();
  return check_period_lock(*conn, company_id, period, booking);
}

std::string period_lock_kind(Connection& conn, std::string_view company_id, std::string_view period,
                             Booking booking) {
  auto st = conn.cached(kPeriodLocksSource);
  st.bind(1, company_id).bind(2, period).bind(3, bits(booking));
  if (!st.step()) return kFiledLock;
  const std::string source = st.text(0);
  if (source == "manual") return kManualLock;
  const std::string_view kind = filed_kind(source);
  if (kind.empty()) return kFiledLock;
  return fmt::format(kFiledLockOf, kind, period_lock_cover(source));
}

std::string period_lock_kind(Pool& pool, std::string_view company_id, std::string_view period,
                             Booking booking) {
  auto conn = pool.acquire();
  return period_lock_kind(*conn, company_id, period, booking);
}

void refuse_locked_months(Connection& conn, std::string_view company_id, Statement& months,
                          std::string_view message, Booking booking) {
  while (months.step()) {
    const std::string month = months.text(0);
    if (check_period_lock(conn, company_id, month, booking))
      throw AppError::validation(
          fmt::format(fmt::runtime(message), util::iso_to_ro_month(month),
                      fmt::arg("lock", period_lock_kind(conn, company_id, month, booking))));
  }
}

void refuse_locked_booking(Connection& conn, std::string_view company_id, std::string_view date,
                           std::string_view message_format, Booking booking) {
  const std::string_view month = date.substr(0, std::min<std::size_t>(7, date.size()));
  if (check_period_lock(conn, company_id, month, booking))
    throw AppError::validation(
        fmt::format(fmt::runtime(message_format), util::iso_to_ro_month(month),
                    fmt::arg("lock", period_lock_kind(conn, company_id, month, booking))));
}

void refuse_locked_booking(Pool& pool, std::string_view company_id, std::string_view date,
                           std::string_view message_format, Booking booking) {
  auto conn = pool.acquire();
  refuse_locked_booking(*conn, company_id, date, message_format, booking);
}

std::vector<PeriodLock> fetch_period_locks(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kFetch);
  st.bind(1, company_id);
  std::vector<PeriodLock> out;
  while (st.step()) out.push_back(lock_of(st));
  return out;
}

std::vector<std::string> list_locked_periods_in_range(Pool& pool, std::string_view company_id,
                                                      std::string_view start, std::string_view end,
                                                      Booking booking) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kRange);
  st.bind(1, company_id).bind(2, start).bind(3, end).bind(4, bits(booking));
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace tovanel::db
