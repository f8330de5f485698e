#include "db/pool/migrate.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "core/folder_lock.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/pool/embedded.hpp"
#include "db/pool/statistics.hpp"
#include "db/pool/swap_journal.hpp"
#include "error/app_error.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kMigrateTargetPool = "zelvoran_desktop_lib::db::pool";
constexpr const char* kFolderInUse =
    "Folderul de date este folosit de alt proces Tovanel care rulează.";

constexpr const char* kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS tovanel_migrations (\n"
    "  version BIGINT PRIMARY KEY,\n"
    "  description TEXT NOT NULL,\n"
    "  installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  success BOOLEAN NOT NULL,\n"
    "  checksum BLOB NOT NULL,\n"
    "  execution_time BIGINT NOT NULL\n"
    ")";
constexpr const char* kFirstFailed =
    "SELECT version FROM tovanel_migrations WHERE success = FALSE ORDER BY version LIMIT 1";
constexpr const char* kApplied =
    "SELECT version, checksum FROM tovanel_migrations ORDER BY version";
constexpr const char* kRecord =
    "INSERT INTO tovanel_migrations (version, description, success, checksum, execution_time) "
    "VALUES (?1, ?2, TRUE, ?3, -1)";
constexpr const char* kSetTime =
    "UPDATE tovanel_migrations SET execution_time = ?1 WHERE version = ?2";

// Earlier texts of migrations rewritten since to do the same work faster (SHA-384, in hex):
// a file that ran one of them holds the same schema and rows, so it is not refused as
// modified.
struct FormerChecksum {
  std::int64_t version;
  std::string_view sha384;
};
constexpr FormerChecksum kFormerChecksums[] = {
    {930,
     "26e5ad97215bb0d083da4cc8bd00dcee45af67a843f6b8354f508bdefc437820a9811882fe9e084d718e1b47c11"
     "6a5cc"},
};

bool is_former_checksum(std::int64_t version, std::string_view recorded) {
  std::string hex;
  hex.reserve(recorded.size() * 2);
  for (const char c : recorded) hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
  for (const auto& former : kFormerChecksums)
    if (former.version == version && former.sha384 == hex) return true;
  return false;
}

bool switches_foreign_keys_off(std::string_view sql) {
  std::string compact;
  compact.reserve(sql.size());
  for (char c : sql)
    if (c != ' ' && c != '\t') compact += c;
  return util::ascii_lower(compact).find("pragmaforeign_keys=off") != std::string::npos;
}

void apply(Connection& conn, const Migration& m) {
  auto start = std::chrono::steady_clock::now();
  if (m.rebuild) conn.exec("PRAGMA foreign_keys = OFF");
  try {
    Transaction tx(conn);
    conn.exec(m.sql);
    conn.prepare(kRecord)
        .bind(1, m.version)
        .bind(2, m.description)
        .bind_blob(3, m.checksum.data(), m.checksum.size())
        .exec();
    tx.commit();
  } catch (const AppError& e) {
    if (m.rebuild) conn.exec("PRAGMA foreign_keys = ON");
    throw AppError::migration(fmt::format("while executing migration {}: {}", m.version, e.text()));
  }
  if (m.rebuild) conn.exec("PRAGMA foreign_keys = ON");
  auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  conn.prepare(kSetTime).bind(1, static_cast<std::int64_t>(elapsed)).bind(2, m.version).exec();
}

}  // namespace

Migration make_migration(std::int64_t version, std::string description, std::string sql) {
  Migration m{version, std::move(description), std::move(sql), {}, false};
  m.checksum = util::sha384(m.sql);
  m.rebuild = switches_foreign_keys_off(m.sql);
  return m;
}

const std::vector<Migration>& embedded_migrations() {
  static const std::vector<Migration> catalogue = [] {
    std::vector<Migration> out;
    for (const auto& f : embedded_migration_files()) {
      Migration m{f.version, std::string(f.description), std::string(f.sql), f.checksum,
                  switches_foreign_keys_off(f.sql)};
      out.push_back(std::move(m));
    }
    std::sort(out.begin(), out.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    return out;
  }();
  return catalogue;
}

void run_migrations(Pool& pool, const std::vector<Migration>& catalogue,
                    const MigrationProgress& progress) {
  try {
    auto conn = pool.acquire();
    conn->exec(kCreateBookkeeping);

    // Statements are finished before any script runs: an open read would lock the
    // tables a rebuild drops.
    {
      auto failed = conn->prepare(kFirstFailed);
      if (failed.step())
        throw AppError::migration(fmt::format(
            "migration {} is partially applied; fix and remove it manually", failed.int64(0)));
    }
    std::map<std::int64_t, std::string> applied;
    {
      auto rows = conn->prepare(kApplied);
      while (rows.step()) applied.emplace(rows.int64(0), rows.blob(1));
    }

    std::map<std::int64_t, const Migration*> known;
    for (const auto& m : catalogue) known.emplace(m.version, &m);
    for (const auto& [version, checksum] : applied) {
      if (!known.count(version))
        throw AppError::migration(fmt::format(
            "migration {} was previously applied but is missing in the resolved migrations",
            version));
    }

    // An upgrade of a file says, on the console and in the log, which step it is at and
    // how far it has come, and how long each step took: a large file takes a while.
    std::size_t steps = 0, step = 0;
    for (const auto& [version, m] : known) steps += applied.count(version) == 0 ? 1 : 0;
    const bool upgrading = !applied.empty() && steps > 0;
    if (upgrading)
      log::info(kMigrateTargetPool, "Upgrading the database", {{"steps", std::to_string(steps)}});
    for (const auto& [version, m] : known) {
      auto it = applied.find(version);
      if (it != applied.end()) {
        std::string_view expected(reinterpret_cast<const char*>(m->checksum.data()),
                                  m->checksum.size());
        if (it->second != expected && !is_former_checksum(version, it->second))
          throw AppError::migration(
              fmt::format("migration {} was previously applied but has been modified", version));
        continue;
      }
      const auto started = std::chrono::steady_clock::now();
      if (progress) progress(step, steps);
      if (upgrading)
        log::info(kMigrateTargetPool, "Upgrading the database: step",
                  {{"step", fmt::format("{} {}", version, m->description)},
                   {"done", fmt::format("{}/{} ({}%)", step, steps, step * 100 / steps)}});
      apply(*conn, *m);
      ++step;
      if (upgrading)
        log::info(kMigrateTargetPool, "Upgrading the database: step done",
                  {{"step", std::to_string(version)},
                   {"ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - started)
                                             .count())},
                   {"done", fmt::format("{}/{} ({}%)", step, steps, step * 100 / steps)}});
    }
    if (progress && steps > 0) progress(steps, steps);
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Migration) throw;
    throw AppError::migration(e.text());
  }
}

std::filesystem::path database_path() {
  auto dir = app_data_dir();
  std::error_code ec = make_private_dir(dir);
  if (ec)
    throw AppError::io(fmt::format("cannot create {}: {}", dir.string(), ec.message()), ec.value());
  return dir / "data.db";
}

std::shared_ptr<Pool> init_pool(const MigrationProgress& progress) {
  auto path = database_path();
  // Another process on these books may be in the middle of a restore: its journal is no
  // leftover, and two pools on one file would only wait on each other.
  switch (hold_data_folder(path.parent_path())) {
    case FolderLock::Held:
      break;
    case FolderLock::Taken:
      throw AppError::conflict(kFolderInUse);
    case FolderLock::Unavailable:
      throw AppError::io(fmt::format("cannot lock {}", path.parent_path().string()));
  }
  // A restore cut off in its swap is finished or undone before anything opens the books.
  settle_interrupted_swap(path);
  // Made 0600 before SQLite opens it: SQLite gives the WAL and shared-memory files the mode
  // of the database file. Files of an older build are narrowed as well. Best effort: a path
  // SQLite cannot open either is reported by SQLite below.
  make_private_file(path);
  for (const char* suffix : {"-wal", "-shm"}) narrow_if_present(path.string() + suffix);
  auto pool = Pool::open(path);
  try {
    run_migrations(*pool, embedded_migrations(), progress);
    keep_statistics(*pool->acquire());
  } catch (...) {
    pool->close();
    throw;
  }
  log::info(kMigrateTargetPool, "SQLite pool ready", {{"path", path.string()}});
  return pool;
}

}  // namespace tovanel::db
