#pragma once
// What PRAGMA integrity_check finds in index contents, from sequential scans instead of one
// index seek a row and index: each index of a rowid table with plain column keys is read
// in its own order (a large one in ranges), its table once for all its indexes (a large
// one in rowid ranges), and both sides compared by their entry count and an
// order-independent sum of the entries' hashes. The index side also checks that its
// entries are strictly in the index's order and, for a UNIQUE index, that no two entries
// without NULL share a key. The scans are separate jobs, so they may run on as many
// threads as the caller has; tables it cannot read this way (WITHOUT ROWID, expression
// keys, an unknown collation, a plan that is not a plain scan) are named for
// PRAGMA integrity_check(<table>). The b-tree structure, the free list, NOT NULL and CHECK
// stay PRAGMA quick_check's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::db {

class IndexContentCheck {
 public:
  // Reads the schema on `conn`; Database error when it cannot.
  explicit IndexContentCheck(Connection& conn);
  ~IndexContentCheck();
  IndexContentCheck(const IndexContentCheck&) = delete;
  IndexContentCheck& operator=(const IndexContentCheck&) = delete;

  // The tables with indexes this check does not read, left to integrity_check(<table>).
  const std::vector<std::string>& unchecked_tables() const { return unchecked_; }

  // The scans, the largest tables' first. Each job may run on its own connection to the
  // same file at the same time as the others; a failing statement is a fault, not thrown.
  std::size_t jobs() const;
  void run(std::size_t job, Connection& conn);

  // Once every job ran: "ok", or the first fault in table and index order.
  std::string verdict() const;

  struct Table;

 private:
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<std::string> unchecked_;
  struct Job {
    std::size_t table;
    std::ptrdiff_t index;   // -1: the table's own scan
    std::int64_t from, to;  // the table scan's rowid range, [from, to]
    std::size_t part;
  };
  std::vector<Job> jobs_;
};

}  // namespace tovanel::db
