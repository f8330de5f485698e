#pragma once

#include <cstddef>

namespace tovanel::db {

// SQLite takes its page cache from malloc one page at a time, and a bulk write's room is
// hundreds of megabytes of pages, each first touched where it is taken: on a virtual machine
// those first touches cost more than the writes themselves. While a thread holds a BulkPages,
// the pages its connections take come from runs of 2 MB asked of the system as large pages;
// a run goes back to the system as soon as its last page is freed.
class BulkPages {
 public:
  BulkPages();
  ~BulkPages();
  BulkPages(const BulkPages&) = delete;
  BulkPages& operator=(const BulkPages&) = delete;
};

// Puts the runs under SQLite's allocator: once, before SQLite's first use. Answers false where
// SQLite was already in use or no address space could be set apart; pages then come from
// malloc as they always did.
bool install_bulk_pages();

// The memory the runs hold now.
std::size_t bulk_page_bytes();

}  // namespace tovanel::db
