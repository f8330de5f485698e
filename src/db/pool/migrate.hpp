#pragma once
// The schema migration runner and the database set-up of the program.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;
  std::array<std::uint8_t, 48> checksum;  // SHA-384 of the exact bytes of `sql`
  // A table rebuild: runs with foreign-key enforcement off on its connection, so that
  // dropping the old table deletes no child rows. Marked by the script switching
  // enforcement off itself.
  bool rebuild;
};

// The bookkeeping table; its name shares no prefix with any schema table.
inline constexpr const char* kMigrationsTable = "tovanel_migrations";

// Builds a catalogue entry, computing the checksum and the rebuild flag.
Migration make_migration(std::int64_t version, std::string description, std::string sql);

// The catalogue carried in the executable, in ascending version order.
const std::vector<Migration>& embedded_migrations();

// Told before each missing migration is applied and once after the last: how many of the
// `steps` missing ones are done. Runs on the migrating thread.
using MigrationProgress = std::function<void(std::size_t done, std::size_t steps)>;

// Applies the catalogue's missing migrations in version order, each in its own
// transaction on one pinned connection. Refuses (Migration error, nothing changed) a
// recorded failed row, a recorded version the catalogue lacks, and a recorded checksum
// that differs from the catalogue's (but for an earlier text of a migration rewritten since
// to do the same work, which the runner lists). Migrations applied before a failure stay applied.
void run_migrations(Pool& pool, const std::vector<Migration>& catalogue,
                    const MigrationProgress& progress = {});

// data.db in the application-data folder, which is created (with its parents) on every
// call. Shell error when the folder cannot be resolved, Io error when it cannot be made.
std::filesystem::path database_path();

// Opens the pool on database_path() and migrates it with the embedded catalogue.
// Takes the data folder's lock first (core/folder_lock.hpp): Conflict when another process
// holds it, and nothing of the folder is touched then.
// Errors: Shell or Io (path), Database (open), Migration (migrations); on a migration
// failure the pool is closed again.
std::shared_ptr<Pool> init_pool(const MigrationProgress& progress = {});

}  // namespace tovanel::db
