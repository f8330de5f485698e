#include "db/pool/statistics.hpp"

namespace tovanel::db {
namespace {

// Statistics from a sample of each index: a large file's are gathered in milliseconds. A
// smaller sample (SQLite suggests 400) took one company's rows for a selective key.
constexpr const char* kAnalysisLimit = "PRAGMA analysis_limit = 10000";
constexpr const char* kAnalyze = "ANALYZE";
constexpr const char* kOptimizeAtOpen = "PRAGMA optimize = 0x10002";
constexpr const char* kStatisticsKept =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'";

constexpr const char* kNeverWait = "PRAGMA busy_timeout = 0";

}  // namespace

void refresh_statistics(Connection& conn) noexcept {
  try {
    conn.exec(kNeverWait);
    conn.exec(kAnalysisLimit);
    conn.exec(kOptimizeAtOpen);
  } catch (...) {
    // A file another writer holds, or one opened only to read, keeps what it has.
  }
}

void keep_statistics(Connection& conn) {
  conn.exec(kAnalysisLimit);
  bool gathered = false;
  {
    auto st = conn.prepare(kStatisticsKept);
    gathered = st.step();
  }
  // A file the program made has none until its first start here; one that has them is
  // brought up to date where its tables have changed.
  conn.exec(gathered ? kOptimizeAtOpen : kAnalyze);
}

}  // namespace tovanel::db
