#pragma once
// Locked months of a company. A month ("YYYY-MM", compared as text) is locked exactly
// when a row with that company and period exists. SQL failures are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct PeriodLock {
  std::string id;
  std::string company_id;
  std::string period;
  std::int64_t locked_at;
  std::string source;
  std::optional<std::string> locked_by;
  std::optional<std::string> note;
};

// Locks a month; locking a locked month succeeds and keeps the first lock.
void insert_period_lock(Pool& pool, std::string_view company_id, std::string_view period,
                        std::string_view source, const std::optional<std::string>& locked_by,
                        const std::optional<std::string>& note);

// Unlocks a month (also when it was open) and writes a PERIOD_UNLOCK audit entry.
void delete_period_lock(Pool& pool, std::string_view company_id, std::string_view period);

// Unlocks a month without an audit entry of its own, answering the lock that was removed
// (none when the month was open), so the caller can record who unlocked what.
std::optional<PeriodLock> remove_period_lock(Pool& pool, std::string_view company_id,
                                             std::string_view period);

// Whether the month is locked, on a connection of its own.
bool check_period_lock(Pool& pool, std::string_view company_id, std::string_view period);

// The same test on the caller's connection, so a writer can check inside its own
// transaction and a lock taken meanwhile cannot be slipped past.
bool check_period_lock(Connection& conn, std::string_view company_id, std::string_view period);

// What holds a locked month, as refusals name it in their "{lock}" field: "blocare manuală"
// for a lock made by hand, "declarație depusă" for one a filed declaration took (and for
// any other kind); the latter also for a month no longer locked.
std::string period_lock_kind(Connection& conn, std::string_view company_id,
                             std::string_view period);
std::string period_lock_kind(Pool& pool, std::string_view company_id, std::string_view period);

// Refuses the first locked month among those `months` answers in its first column, with
// `message` ("{}" the month, "{lock}" what holds it), so a deletion cannot take back what a
// locked month has recorded.
void refuse_locked_months(Connection& conn, std::string_view company_id, Statement& months,
                          std::string_view message);

// The company's locks, latest month first.
std::vector<PeriodLock> fetch_period_locks(Pool& pool, std::string_view company_id);

// Locked months between the first seven characters of `start` and of `end`, both
// inclusive, ascending.
std::vector<std::string> list_locked_periods_in_range(Pool& pool, std::string_view company_id,
                                                      std::string_view start, std::string_view end);

}  // namespace tovanel::db
