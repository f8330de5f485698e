#pragma once
// Locked months of a company. A month ("YYYY-MM", compared as text) holds at most one lock
// of each scope, and a lock freezes only what it covers: a lock made by hand, or by a
// return that declares the books (D406, the annual statements and any other kind), every
// dated write of its month; a filed payroll return (D112, D205, D207) the payroll and
// dividend runs and their notes; a filed VAT return (D300, D301, D390, D394) the documents
// that bear VAT and the VAT close. A writer names what it writes (Booking) and is refused
// only by a lock that covers it. SQL failures are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

// What a dated write changes. Every write is one of the books; some are also what a payroll
// or a VAT return declares.
enum class Booking : unsigned {
  kLedger = 1,
  kPayroll = 1 | 2,  // payroll and dividend runs and their notes
  kVat = 1 | 4,      // documents that bear VAT, their notes, the VAT close
  kAny = 1 | 2 | 4,  // a write that may be any of these; also "is the month locked at all"
};

// What a ledger note of this source type is.
Booking booking_of_source(std::string_view source_type);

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

// Unlocks a month without an audit entry of its own, answering the locks that were removed
// (none when the month was open), so the caller can record who unlocked what. With a
// `source` only the lock of that source goes; the month's other locks stay.
std::vector<PeriodLock> remove_period_lock(Pool& pool, std::string_view company_id,
                                           std::string_view period,
                                           const std::optional<std::string>& source = std::nullopt);

// Whether a lock of the month covers a write of `booking`, on a connection of its own.
bool check_period_lock(Pool& pool, std::string_view company_id, std::string_view period,
                       Booking booking);

// The same test on the caller's connection, so a writer can check inside its own
// transaction and a lock taken meanwhile cannot be slipped past.
bool check_period_lock(Connection& conn, std::string_view company_id, std::string_view period,
                       Booking booking);

// What holds a locked month against a write of `booking`, as refusals name it in their
// "{lock}" field: "blocare manuală" for a lock made by hand; for a filed return its kind
// and what it covers, e.g. "declarație depusă: D112, care acoperă salariile, dividendele
// și notele lor"; "declarație depusă" for a month no longer locked.
std::string period_lock_kind(Connection& conn, std::string_view company_id, std::string_view period,
                             Booking booking);
std::string period_lock_kind(Pool& pool, std::string_view company_id, std::string_view period,
                             Booking booking);

// What a lock of `source` covers, in the words of period_lock_kind ("toate înregistrările
// lunii" for a lock of the books).
std::string period_lock_cover(std::string_view source);

// Refuses the first month among those `months` answers in its first column that a lock
// covering `booking` holds, with `message` ("{}" the month in words, "{lock}" what holds
// it), so a deletion cannot take back what a locked month has recorded.
void refuse_locked_months(Connection& conn, std::string_view company_id, Statement& months,
                          std::string_view message, Booking booking);

// Validation with the month of `date` in `message_format` ({} the month in words, e.g.
// "decembrie 2026"; {lock} what holds it) when a lock of that month covers a write of
// `booking`.
void refuse_locked_booking(Connection& conn, std::string_view company_id, std::string_view date,
                           std::string_view message_format, Booking booking);
void refuse_locked_booking(Pool& pool, std::string_view company_id, std::string_view date,
                           std::string_view message_format, Booking booking);

// The company's locks, latest month first.
std::vector<PeriodLock> fetch_period_locks(Pool& pool, std::string_view company_id);

// Months between the first seven characters of `start` and of `end`, both inclusive,
// ascending, that a lock covering `booking` holds.
std::vector<std::string> list_locked_periods_in_range(Pool& pool, std::string_view company_id,
                                                      std::string_view start, std::string_view end,
                                                      Booking booking);

}  // namespace tovanel::db
