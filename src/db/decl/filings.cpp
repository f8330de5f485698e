#include "db/decl/filings.hpp"

#include <charconv>
#include <filesystem>

#include <fmt/format.h>

#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db::decl {
namespace {

constexpr const char* kInsertFiling =
    "INSERT INTO declaration_filings (id, company_id, kind, period, is_rectificative, "
    "file_path, anaf_status, filed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'EXPORTED', ?7)";
constexpr const char* kInsertLock =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, NULL, NULL) ON CONFLICT(company_id, period) DO NOTHING";
constexpr const char* kDeleteLock = "DELETE FROM period_locks WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInsertPendingLock =
    "INSERT INTO period_locks (id, company_id, period, locked_at, source, locked_by, note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6) ON CONFLICT(company_id, period) DO NOTHING";
constexpr const char* kSettleLock =
    "UPDATE period_locks SET source = ?1, note = NULL WHERE id = ?2 AND company_id = ?3";
constexpr const char* kPendingLocks =
    "SELECT id, company_id, note FROM period_locks WHERE source LIKE 'declaration-pending:%' "
    "AND locked_at < ?1";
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

void settle_locks(Connection& conn, std::string_view company_id, std::string_view kind,
                  const ExportLocks& locks) {
  const std::string source = lock_source(kind);
  for (const auto& id : locks.lock_ids)
    conn.prepare(kSettleLock).bind(1, source).bind(2, id).bind(3, company_id).exec();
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

ExportLocks take_declaration_locks(Pool& pool, std::string_view company_id, std::string_view kind,
                                   const std::vector<std::string>& months,
                                   const std::optional<std::string>& staged_file) {
  ExportLocks locks;
  const std::string source = staged_file ? pending_source(kind) : lock_source(kind);
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  for (const auto& month : months) {
    std::string id = util::uuid_v7();
    conn->prepare(kInsertPendingLock)
        .bind(1, id)
        .bind(2, company_id)
        .bind(3, month)
        .bind(4, now)
        .bind(5, source)
        .bind(6, staged_file)
        .exec();
    if (conn->changes() == 1) locks.lock_ids.push_back(std::move(id));
  }
  tx.commit();
  return locks;
}

void release_declaration_locks(Pool& pool, std::string_view company_id, const ExportLocks& locks) {
  if (locks.lock_ids.empty()) return;
  auto conn = pool.acquire();
  Transaction tx(*conn);
  for (const auto& id : locks.lock_ids)
    conn->prepare(kDeleteLock).bind(1, id).bind(2, company_id).exec();
  tx.commit();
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
  if (locks.lock_ids.empty()) return;
  auto conn = pool.acquire();
  Transaction tx(*conn);
  settle_locks(*conn, company_id, kind, locks);
  tx.commit();
}

std::size_t release_orphan_export_locks(Pool& pool, std::int64_t taken_before) {
  struct Orphan {
    std::string id, company_id;
    std::optional<std::string> staged;
  };
  std::vector<Orphan> orphans;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kPendingLocks);
    st.bind(1, taken_before);
    while (st.step()) orphans.push_back({st.text(0), st.text(1), st.optional_text(2)});
  }
  for (const auto& o : orphans) {
    // Only a staged file of an export: the note is the program's own, but a lock is no
    // reason to remove anything else.
    if (o.staged &&
        std::filesystem::path(*o.staged).filename().string().find(".tmp-") != std::string::npos) {
      std::error_code ec;
      std::filesystem::remove(*o.staged, ec);
    }
    auto conn = pool.acquire();
    conn->prepare(kDeletePendingLock).bind(1, o.id).exec();
    log::warn(kFilingsTarget, "declaration export interrupted: its month lock released",
              {{"company", o.company_id}});
  }
  return orphans.size();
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

}  // namespace tovanel::db::decl
