#pragma once
// What lets the audit file's large sections be written at once, a piece at a time, each on a
// connection of its own that sees the same snapshot of the books as the others: a piece
// larger than its share of memory goes on in an unnamed temporary file of its own, which
// the document then takes in.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::domain {

// An unnamed private temporary file in `dir`, gone once closed, even when the program does
// not end cleanly. Errors are Other "Nu s-a putut scrie fișierul D406: ..." (the file cannot
// be made) or "Eroare la scrierea fișierului D406: ..." (a write or a copy failed), both
// naming `document`, the file the user asked for.
class SectionFile {
 public:
  SectionFile(const std::filesystem::path& dir, std::filesystem::path document);
  ~SectionFile();
  SectionFile(const SectionFile&) = delete;
  SectionFile& operator=(const SectionFile&) = delete;

  void write(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Everything written, appended to the open file `out` at its offset, or to `out`.
  void append_to(int out) const;
  void append_to(std::string& out) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::filesystem::path document_;
};

// The audit file's bytes as they are written. With `direct` (the file opened with O_DIRECT)
// whole blocks go to the disk past the page cache, from aligned buffers: copying half a
// gigabyte into the cache cost the file's thread more than the disk takes to write it, and
// those pages were written out before the file took its name anyway. Threads of their own
// write the filled blocks, each at its place in the file, while the next are filled: one
// block at a time, the disk waited between them, and written by the file's thread, each
// block's wait held up the pieces. The file is allocated ahead of them, so that the blocks
// are not each an extension of the file, which the file system takes one at a time; while no
// block waits, the threads make those written durable. The rest (the last bytes, or all
// after end_direct) goes through the cache, handed to the disk as it comes. A write refused
// calls `failed` with its errno, which throws, on the file's thread.
class SaftFileOut {
 public:
  SaftFileOut(int fd, bool direct, std::function<void(int)> failed);
  ~SaftFileOut();
  SaftFileOut(const SaftFileOut&) = delete;
  SaftFileOut& operator=(const SaftFileOut&) = delete;

  void put(std::string_view bytes);
  // Everything held is written, and all after it goes through the cache: before bytes are
  // written to the file by other means (then told with moved), and at its end.
  void end_direct();
  void moved(std::uint64_t n) { at_ += n; }

 private:
  using Buffer = std::unique_ptr<char, void (*)(void*)>;
  struct Queued {
    char* data;
    std::size_t size;
    std::uint64_t at;  // where in the file
  };

  void hand_block();
  void stop_disk();
  void disk_work();
  void allocate_to(std::uint64_t end);
  int go_through();
  int write_block(const char* data, std::size_t size, std::uint64_t at);
  void write_through(std::string_view bytes);

  int fd_;
  std::function<void(int)> failed_;
  std::vector<Buffer> blocks_;
  char* block_ = nullptr;  // the block being filled
  std::size_t used_ = 0;
  bool direct_ = false;
  // Only the disk's threads write while the blocks go direct: one of them also takes the flag
  // off the file when the file system refuses a direct write, and all write the rest through
  // the cache.
  std::atomic<bool> through_ = false;
  std::uint64_t at_ = 0, handed_ = 0;
  std::mutex allocating_;
  std::uint64_t allocated_ = 0;  // under allocating_: the file's size the allocation gave it
  bool allocates_ = true;        // under allocating_: until the file system refuses
  std::mutex mutex_;
  std::condition_variable moved_;  // a block queued, written, or the threads stopped
  std::deque<Queued> queued_;      // under the mutex, in the file's order
  std::vector<char*> free_;        // under the mutex
  int error_ = 0;                  // under the mutex: the first write refused
  bool stop_ = false;              // under the mutex
  std::size_t unsynced_ = 0;       // under the mutex: bytes written since the last sync
  bool syncing_ = false;           // under the mutex
  std::vector<std::thread> disks_;
};

// Takes a write lock on `lock`, a connection of the pool whose usual wait for a lock is
// `usual_wait_ms`, waiting at most a second: read transactions begun while it is held see
// one snapshot of the books, as no commit can come between them. A rollback lets it go.
// False when the lock cannot be had within the second: a long write is under way.
bool hold_books_still(db::Connection& lock, int usual_wait_ms);

// Begins a read transaction on `conn` now, not at its first query: its snapshot is fixed.
void start_reading(db::Connection& conn);

}  // namespace tovanel::domain
