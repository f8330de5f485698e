#include "db/declarations/filings.hpp"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kInsertFiling =
    "INSERT INTO declaration_filings (id, company_id, kind, period, is_rectificative, "
    "file_path, anaf_status, filed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'EXPORTED', ?7)";
constexpr const char* kInsertLock =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL) ON CONFLICT DO NOTHING";
constexpr const char* kDeleteLock = "DELETE FROM period_locks WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInsertPendingLock =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6) ON CONFLICT DO NOTHING";
constexpr const char* kSettleLock =
    "UPDATE period_locks SET source = ?1, note = NULL WHERE id = ?2 AND company_id = ?3";
constexpr const char* kInsertExport =
    "INSERT INTO declaration_exports (id, company_id, kind, period, last_period, "
    "is_rectificative, record_filing, staged_path, dest_path, process_token, started_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr const char* kDeleteExport = "DELETE FROM declaration_exports WHERE id = ?1";
constexpr const char* kMarkRenaming =
    "UPDATE declaration_exports SET renamed_file = ?1 WHERE id = ?2";
constexpr const char* kDeadExports =
    "SELECT id, company_id, kind, period, last_period, is_rectificative, record_filing, "
    "staged_path, dest_path, renamed_file FROM declaration_exports "
    "WHERE process_token != ?1 AND (?2 IS NULL OR company_id = ?2) ORDER BY started_at, id";
constexpr const char* kExportLocks =
    "SELECT id FROM period_locks WHERE company_id = ?1 AND note = ?2 "
    "AND source LIKE 'declaration-pending:%' ORDER BY period";
// Pending locks that no export of this process holds: their process is gone.
constexpr const char* kStrayPendingLocks =
    "SELECT id, company_id, note FROM period_locks WHERE source LIKE 'declaration-pending:%' "
    "AND (?1 IS NULL OR company_id = ?1) AND NOT EXISTS (SELECT 1 FROM declaration_exports e "
    "WHERE e.id = period_locks.note AND e.process_token = ?2) ORDER BY id";
constexpr const char* kDeletePendingLock =
    "DELETE FROM period_locks WHERE id = ?1 AND source LIKE 'declaration-pending:%'";
constexpr const char* kFilingsList =
    "SELECT id, company_id, kind, period, is_rectificative, file_path, anaf_status, filed_at "
    "FROM declaration_filings WHERE company_id = ?1 ORDER BY filed_at DESC, id DESC";
constexpr const char* kFilingsSetStatus =
    "UPDATE declaration_filings SET anaf_status = ?1 WHERE id = ?2 AND company_id = ?3";
constexpr const char* kFilingsDelete =
    "DELETE FROM declaration_filings WHERE id = ?1 AND company_id = ?2";

constexpr std::string_view kFilingsBadMonth =
    "Luna declarată nu este validă: '{}' (folosiți AAAA-LL, cu luna între 01 și 12).";
constexpr std::string_view kReversed = "Perioada declarată se încheie înainte să înceapă: {} – {}.";
constexpr std::string_view kFilingsTarget = "zelvoran_desktop_lib::db::declaration_filings";

struct Month {
  int year = 0, month = 0;
};

bool filings_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

std::optional<Month> parse_month(std::string_view text) {
  if (text.size() < 7 || text[4] != '-') return std::nullopt;
  const auto y = text.substr(0, 4), m = text.substr(5, 2);
  if (!filings_digits(y) || !filings_digits(m)) return std::nullopt;
  Month out;
  std::from_chars(y.data(), y.data() + y.size(), out.year);
  std::from_chars(m.data(), m.data() + m.size(), out.month);
  if (out.month < 1 || out.month > 12) return std::nullopt;
  return out;
}

std::string format_month(const Month& m) { return fmt::format("{:04}-{:02}", m.year, m.month); }

std::vector<std::string> months_between(Month a, const Month& b) {
  std::vector<std::string> out;
  while (a.year < b.year || (a.year == b.year && a.month <= b.month)) {
    out.push_back(format_month(a));
    if (++a.month > 12) {
      a.month = 1;
      ++a.year;
    }
  }
  return out;
}

std::string lock_source(std::string_view kind) { return "declaration:" + std::string(kind); }
// A lock an export holds while its file is built: it keeps dated writes out like any
// lock, and names the staged file, so a start after a crash can give both back.
std::string pending_source(std::string_view kind) {
  return "declaration-pending:" + std::string(kind);
}

void end_export(Connection& conn, const ExportLocks& locks) {
  if (!locks.export_id.empty()) conn.prepare(kDeleteExport).bind(1, locks.export_id).exec();
}

void settle_locks(Connection& conn, std::string_view company_id, std::string_view kind,
                  const ExportLocks& locks) {
  const std::string source = lock_source(kind);
  for (const auto& id : locks.lock_ids)
    conn.prepare(kSettleLock).bind(1, source).bind(2, id).bind(3, company_id).exec();
  end_export(conn, locks);
}

// What tells a file from another at the same name after a rename ("device:inode:size"); none
// when nothing is at `path`. A link is not followed.
std::optional<std::string> file_identity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return fmt::format("{}:{}:{}", st.st_dev, st.st_ino, st.st_size);
}

// A staged file of an export only: the journal is the program's own, but it is no reason to
// remove anything else.
void remove_staged(const std::string& staged) {
  if (std::filesystem::path(staged).filename().string().find(".tmp-") == std::string::npos) return;
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
}

}  // namespace

std::vector<std::string> declared_months(std::string_view first, std::string_view last) {
  const auto a = parse_month(first);
  if (!a) throw AppError::validation(fmt::format(kFilingsBadMonth, first));
  const auto b = parse_month(last);
  if (!b) throw AppError::validation(fmt::format(kFilingsBadMonth, last));
  if (b->year < a->year || (b->year == a->year && b->month < a->month))
    throw AppError::validation(fmt::format(kReversed, first, last));
  return months_between(*a, *b);
}

std::vector<std::string> filing_months(std::string_view period,
                                       const std::optional<std::string>& last_period) {
  if (period.size() != 7) return {};
  const auto a = parse_month(period);
  if (!a) return {};
  if (!last_period) return {format_month(*a)};
  const auto b = parse_month(*last_period);
  if (!b || b->year < a->year || (b->year == a->year && b->month < a->month))
    return {format_month(*a)};
  return months_between(*a, *b);
}

std::string export_process_token() {
  // Made again in a forked child: it is another process, whose exports are its own.
  static std::mutex mutex;
  static pid_t owner = 0;
  static std::string token;
  std::lock_guard lock(mutex);
  if (owner != ::getpid()) {
    owner = ::getpid();
    token = util::uuid_v7();
  }
  return token;
}

ExportLocks take_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                                   const std::vector<std::string>& months,
                                   const std::optional<ExportJournal>& journal) {
  ExportLocks locks;
  if (journal) {
    settle_interrupted_exports(pool, std::string(company_id));
    locks.export_id = util::uuid_v7();
  }
  const std::string source = journal ? pending_source(kind) : lock_source(kind);
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  if (journal)
    conn->prepare(kInsertExport)
        .bind(1, locks.export_id)
        .bind(2, company_id)
        .bind(3, kind)
        .bind(4, journal->period)
        .bind(5, journal->last_period)
        .bind(6, std::int64_t{journal->is_rectificative ? 1 : 0})
        .bind(7, std::int64_t{journal->record_filing ? 1 : 0})
        .bind(8, journal->staged_path)
        .bind(9, journal->dest_path)
        .bind(10, export_process_token())
        .bind(11, now)
        .exec();
  const std::optional<std::string> note =
      journal ? std::optional<std::string>(locks.export_id) : std::nullopt;
  for (const auto& month : months) {
    std::string id = util::uuid_v7();
    conn->prepare(kInsertPendingLock)
        .bind(1, id)
        .bind(2, company_id)
        .bind(3, month)
        .bind(4, now)
        .bind(5, source)
        .bind(6, note)
        .exec();
    if (conn->changes() == 1) locks.lock_ids.push_back(std::move(id));
  }
  tx.commit();
  return locks;
}

void release_declaration_locks(Pool& pool, std::string_view company_id, const ExportLocks& locks) {
  if (locks.lock_ids.empty() && locks.export_id.empty()) return;
  auto conn = pool.acquire();
  Transaction tx(*conn);
  for (const auto& id : locks.lock_ids)
    conn->prepare(kDeleteLock).bind(1, id).bind(2, company_id).exec();
  end_export(*conn, locks);
  tx.commit();
}

void mark_export_renaming(Pool& pool, const ExportLocks& locks, const std::string& staged_path) {
  const auto identity = file_identity(staged_path);
  if (locks.export_id.empty() || !identity) return;
  auto conn = pool.acquire();
  conn->prepare(kMarkRenaming).bind(1, *identity).bind(2, locks.export_id).exec();
}

std::string record_declaration_filing(Pool& pool, std::string_view company_id,
                                      std::string_view kind, std::string_view period,
                                      const std::optional<std::string>& last_period,
                                      bool is_rectificative,
                                      const std::optional<std::string>& file_path,
                                      const ExportLocks& taken) {
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  try {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    conn->prepare(kInsertFiling)
        .bind(1, id)
        .bind(2, company_id)
        .bind(3, kind)
        .bind(4, period)
        .bind(5, std::int64_t{is_rectificative ? 1 : 0})
        .bind(6, file_path)
        .bind(7, now)
        .exec();
    settle_locks(*conn, company_id, kind, taken);
    const std::string source = lock_source(kind);
    for (const auto& month : filing_months(period, last_period))
      conn->prepare(kInsertLock)
          .bind(1, util::uuid_v7())
          .bind(2, company_id)
          .bind(3, month)
          .bind(4, now)
          .bind(5, source)
          .exec();
    tx.commit();
  } catch (const AppError& e) {
    log::warn(kFilingsTarget,
              "auto-lock: declaration filing record failed — period may NOT be locked",
              {{"error", e.what()}, {"kind", std::string(kind)}, {"period", std::string(period)}});
    throw;
  }
  return id;
}

void settle_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                              const ExportLocks& locks) {
  if (locks.lock_ids.empty() && locks.export_id.empty()) return;
  auto conn = pool.acquire();
  Transaction tx(*conn);
  settle_locks(*conn, company_id, kind, locks);
  tx.commit();
}

std::size_t settle_interrupted_exports(Pool& pool, const std::optional<std::string>& company_id) {
  struct Dead {
    std::string id, company_id, kind, period;
    std::optional<std::string> last_period;
    bool is_rectificative = false, record_filing = true;
    std::string staged, dest;
    std::optional<std::string> renamed;
  };
  std::vector<Dead> dead;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kDeadExports);
    st.bind(1, export_process_token()).bind(2, company_id);
    while (st.step())
      dead.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.optional_text(4),
                      st.int64(5) != 0, st.int64(6) != 0, st.text(7), st.text(8),
                      st.optional_text(9)});
  }
  for (const auto& d : dead) {
    ExportLocks locks{d.id, {}};
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(kExportLocks);
      st.bind(1, d.company_id).bind(2, d.id);
      while (st.step()) locks.lock_ids.push_back(st.text(0));
    }
    // Renamed whole: the staged file is gone and the destination is that very file.
    const bool in_place =
        d.renamed && !std::filesystem::exists(d.staged) && file_identity(d.dest) == d.renamed;
    if (in_place && d.record_filing) {
      record_declaration_filing(pool, d.company_id, d.kind, d.period, d.last_period,
                                d.is_rectificative, d.dest, locks);
      log::warn(kFilingsTarget, "declaration export interrupted: its filing recorded at start",
                {{"company", d.company_id}, {"kind", d.kind}, {"period", d.period}});
    } else if (in_place) {
      settle_declaration_locks(pool, d.company_id, d.kind, locks);
    } else {
      remove_staged(d.staged);
      release_declaration_locks(pool, d.company_id, locks);
      log::warn(kFilingsTarget, "declaration export interrupted: its month lock released",
                {{"company", d.company_id}, {"kind", d.kind}});
    }
  }
  struct Stray {
    std::string id, company_id;
    std::optional<std::string> note;
  };
  std::vector<Stray> strays;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kStrayPendingLocks);
    st.bind(1, company_id).bind(2, export_process_token());
    while (st.step()) strays.push_back({st.text(0), st.text(1), st.optional_text(2)});
  }
  for (const auto& s : strays) {
    // A lock from before exports had a journal names its staged file.
    if (s.note) remove_staged(*s.note);
    auto conn = pool.acquire();
    conn->prepare(kDeletePendingLock).bind(1, s.id).exec();
    log::warn(kFilingsTarget, "declaration export interrupted: its month lock released",
              {{"company", s.company_id}});
  }
  return dead.size() + strays.size();
}

std::vector<DeclarationFiling> list_declaration_filings(Pool& pool, std::string_view company_id) {
  std::vector<DeclarationFiling> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kFilingsList);
  st.bind(1, company_id);
  while (st.step())
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.int64(4) != 0,
                   st.optional_text(5), st.text(6), st.int64(7)});
  return out;
}

bool set_declaration_filing_status(Pool& pool, std::string_view id, std::string_view company_id,
                                   std::string_view status) {
  auto conn = pool.acquire();
  return conn->prepare(kFilingsSetStatus).bind(1, status).bind(2, id).bind(3, company_id).exec() >
         0;
}

void delete_declaration_filing(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  conn->prepare(kFilingsDelete).bind(1, id).bind(2, company_id).exec();
}

}  // namespace tovanel::db
