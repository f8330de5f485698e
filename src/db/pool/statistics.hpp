#pragma once
// The planner's statistics, kept as SQLite advises for a long-lived file.

#include "db/sqlite.hpp"

namespace tovanel::db {

// Gathered (from a sample) where the file has never had any, else refreshed for every table
// that needs it. Run at start.
void keep_statistics(Connection& conn);

// Refreshed for every table that needs it, never waiting for another writer: run as the
// pool closes. Not on each connection's close: a run's own readers would then sample the
// tables it has just rewritten every time.
void refresh_statistics(Connection& conn) noexcept;

}  // namespace tovanel::db
