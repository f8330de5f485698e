#pragma once
// The planner's statistics, kept as SQLite advises for a long-lived file.

#include "db/sqlite.hpp"

namespace tovanel::db {

// Gathered (from a sample) where the file has never had any, else refreshed for every table
// that needs it. Run at start; each connection refreshes those its queries used when it
// closes.
void keep_statistics(Connection& conn);

}  // namespace tovanel::db
