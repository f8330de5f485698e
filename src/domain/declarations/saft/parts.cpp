#include "domain/declarations/saft/parts.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/private_file.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kSectionCannotOpen = "Nu s-a putut scrie fișierul D406: {}";
constexpr std::string_view kSectionCannotWrite = "Eroare la scrierea fișierului D406: {}";
constexpr std::size_t kSectionCopyChunk = 1 << 20;
constexpr int kStillBooksWaitMs = 1000;

AppError section_error(std::string_view form, const std::filesystem::path& document, int err) {
  return AppError::other(fmt::format(fmt::runtime(form), util::file_error_text(document, err)));
}

// Unnamed where the file system can; else named for the moment it takes to unlink it.
int open_unnamed(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = (dir / ".tovanel-d406-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

SectionFile::SectionFile(const std::filesystem::path& dir, std::filesystem::path document)
    : document_(std::move(document)) {
  fd_ = open_unnamed(dir.empty() ? std::filesystem::path(".") : dir);
  if (fd_ < 0) throw section_error(kSectionCannotOpen, document_, errno);
}

SectionFile::~SectionFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SectionFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw section_error(kSectionCannotWrite, document_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
}

void SectionFile::append_to(int out) const {
  loff_t from = 0;
  const auto left = [&] {
    return static_cast<std::size_t>(size_ - static_cast<std::uint64_t>(from));
  };
  // The kernel copies between the files itself; where it cannot, the bytes pass through here.
  while (left() > 0) {
    const ssize_t n = ::copy_file_range(fd_, &from, out, nullptr, left(), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
      throw section_error(kSectionCannotWrite, document_, errno);
    break;
  }
  std::vector<char> chunk(left() > 0 ? kSectionCopyChunk : 0);
  while (left() > 0) {
    const ssize_t n = ::pread(fd_, chunk.data(), std::min(chunk.size(), left()), from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw section_error(kSectionCannotWrite, document_, n < 0 ? errno : EIO);
    for (std::size_t done = 0; done < static_cast<std::size_t>(n);) {
      const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw section_error(kSectionCannotWrite, document_, errno);
      done += static_cast<std::size_t>(w);
    }
    from += n;
  }
}

void SectionFile::append_to(std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + size_);
  for (std::size_t done = 0; done < size_;) {
    const ssize_t n =
        ::pread(fd_, out.data() + start + done, size_ - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw section_error(kSectionCannotWrite, document_, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

bool hold_books_still(db::Connection& lock, int usual_wait_ms) {
  sqlite3_busy_timeout(lock.raw(), kStillBooksWaitMs);
  bool held = true;
  try {
    lock.exec("BEGIN IMMEDIATE");
  } catch (const AppError& e) {
    const int primary = e.code() & 0xff;
    if (e.kind() != ErrorKind::Database || (primary != SQLITE_BUSY && primary != SQLITE_LOCKED)) {
      sqlite3_busy_timeout(lock.raw(), usual_wait_ms);
      throw;
    }
    held = false;
  }
  sqlite3_busy_timeout(lock.raw(), usual_wait_ms);
  return held;
}

void start_reading(db::Connection& conn) { conn.exec("SELECT 1 FROM sqlite_schema LIMIT 1"); }

namespace {

constexpr std::size_t kSaftDirectBlock = std::size_t{4} << 20;
constexpr std::size_t kSaftDirectAlign = 4096;
// The pieces and the disk are each the slower by turns: 64 MB lets either run ahead of the
// other, where with 16 MB one often waited for the other.
constexpr std::size_t kSaftDirectBlocks = 16;
// Blocks on their way to the disk at once: with one, the disk idled between the end of a
// write and the start of the next.
constexpr std::size_t kSaftDiskThreads = 3;
// The file is allocated at least this far ahead, and by half its size once larger: an
// allocation waits for the writes under way.
constexpr std::uint64_t kSaftAllocatedAhead = std::uint64_t{64} << 20;
// How many bytes written through the cache are handed to the disk at a time.
constexpr std::uint64_t kSaftHandedBytes = std::uint64_t{16} << 20;
// How many bytes written past the cache, at least, are made durable while the disk would wait
// for the next block. A direct write may stop in the disk's own cache: left to the file's
// closing sync, all of it went from there to the medium after the last piece. Synced while
// blocks wait, the writing slowed where the pieces came faster than the disk.
constexpr std::size_t kSaftSyncedBytes = std::size_t{32} << 20;

}  // namespace

SaftFileOut::SaftFileOut(int fd, bool direct, std::function<void(int)> failed)
    : fd_(fd), failed_(std::move(failed)) {
  if (!direct) return;
  // Without the blocks every byte goes through the cache, which the flag would refuse.
  for (std::size_t k = 0; k < kSaftDirectBlocks; ++k) {
    Buffer b(static_cast<char*>(std::aligned_alloc(kSaftDirectAlign, kSaftDirectBlock)),
             &std::free);
    if (!b) break;
    free_.push_back(b.get());
    blocks_.push_back(std::move(b));
  }
  if (blocks_.empty()) {
    if (const int err = go_through()) failed_(err);
    return;
  }
  block_ = free_.back();
  free_.pop_back();
  direct_ = true;
  // Without a thread the blocks are written as they fill, each waited for.
  if (blocks_.size() > 1) {
    try {
      while (disks_.size() < std::min(kSaftDiskThreads, blocks_.size() - 1))
        disks_.emplace_back([this] { disk_work(); });
    } catch (const std::system_error&) {
    }
  }
}

SaftFileOut::~SaftFileOut() {
  {
    // A file left unfinished is not written on.
    const std::lock_guard lock(mutex_);
    queued_.clear();
  }
  stop_disk();
}

void SaftFileOut::put(std::string_view bytes) {
  while (direct_ && !bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kSaftDirectBlock - used_);
    std::memcpy(block_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == kSaftDirectBlock) hand_block();
  }
  write_through(bytes);
}

// The full block goes to the disk's threads, or to the disk here without them; the next is
// filled in a block the disk is done with.
void SaftFileOut::hand_block() {
  const std::uint64_t at = std::exchange(at_, at_ + used_);
  if (disks_.empty()) {
    if (const int err = write_block(block_, used_, at)) failed_(err);
    used_ = 0;
    return;
  }
  int err = 0;
  {
    std::unique_lock lock(mutex_);
    queued_.push_back({block_, used_, at});
    moved_.notify_all();
    moved_.wait(lock, [&] { return !free_.empty() || error_ != 0; });
    err = error_;
    if (!err) {
      block_ = free_.back();
      free_.pop_back();
    }
  }
  used_ = 0;
  if (err) {
    // Nothing more is written past the refused block.
    block_ = nullptr;
    direct_ = false;
    failed_(err);
  }
}

// Waits for the blocks queued to be written, and for the threads' end.
void SaftFileOut::stop_disk() {
  if (disks_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  moved_.notify_all();
  for (std::thread& t : disks_) t.join();
  disks_.clear();
}

void SaftFileOut::disk_work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    moved_.wait(lock, [&] { return stop_ || !queued_.empty(); });
    if (queued_.empty()) return;
    const Queued q = queued_.front();
    queued_.pop_front();
    const bool refused = error_ != 0;
    lock.unlock();
    int err = 0;
    if (!refused) {
      allocate_to(q.at + q.size);
      err = write_block(q.data, q.size, q.at);
    }
    lock.lock();
    unsynced_ += q.size;
    free_.push_back(q.data);
    if (err && !error_) error_ = err;
    moved_.notify_all();
    // No block waits: rather than idle until the next, the disk writes out of its own cache
    // what it holds of the file. A failed sync is a failed write, of which the closing sync
    // would not be told again.
    if (queued_.empty() && !stop_ && !syncing_ && error_ == 0 && unsynced_ >= kSaftSyncedBytes) {
      unsynced_ = 0;
      syncing_ = true;
      lock.unlock();
      const int synced = ::fdatasync(fd_) == 0 ? 0 : errno;
      lock.lock();
      syncing_ = false;
      if (synced && !error_) {
        error_ = synced;
        moved_.notify_all();
      }
    }
  }
}

// The file is allocated past `end`, ahead of the blocks to come, so that the disk's threads
// write at once. A file system that cannot allocate has each block extend the file instead.
void SaftFileOut::allocate_to(std::uint64_t end) {
  const std::lock_guard lock(allocating_);
  if (!allocates_ || end <= allocated_) return;
  std::uint64_t to = std::max(end, allocated_ + std::max(kSaftAllocatedAhead, allocated_ / 2));
  to = (to + kSaftDirectBlock - 1) / kSaftDirectBlock * kSaftDirectBlock;
  if (::fallocate(fd_, 0, static_cast<off_t>(allocated_), static_cast<off_t>(to - allocated_)) !=
      0) {
    allocates_ = false;
    return;
  }
  allocated_ = to;
}

void SaftFileOut::end_direct() {
  if (!direct_) return;
  direct_ = false;
  stop_disk();
  int err = 0;
  {
    const std::lock_guard lock(mutex_);
    err = error_;
  }
  if (err) failed_(err);
  if (const int cleared = through_ ? 0 : go_through()) failed_(cleared);
  // Each block was written at its place, past the file's offset: the file is cut where the
  // blocks end, and the next bytes go there, not to the end of the space allocated ahead.
  if (allocated_ > at_ && ::ftruncate(fd_, static_cast<off_t>(at_)) != 0) failed_(errno);
  if (::lseek(fd_, static_cast<off_t>(at_), SEEK_SET) < 0) failed_(errno);
  const std::size_t used = std::exchange(used_, 0);
  if (used > 0) write_through({block_, used});
}

// Takes the flag off the file: all after goes through the cache. 0, or the errno.
int SaftFileOut::go_through() {
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) return errno;
  through_ = true;
  return 0;
}

// A block of the file, at `at`; 0, or the errno of the write refused. A file system that
// took the flag but not the write, or a short write, which leaves the rest unaligned, has
// the rest written through the cache.
int SaftFileOut::write_block(const char* data, std::size_t size, std::uint64_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if ((n < 0 && errno == EINVAL && !through_) || (n >= 0 && !through_ && done + n < size)) {
      if (n > 0) done += static_cast<std::size_t>(n);
      if (const int cleared = go_through()) return cleared;
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The export makes the file durable before it takes its name: handed to the disk as they
// come, the bytes leave that sync little to write.
void SaftFileOut::write_through(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at_ += static_cast<std::uint64_t>(n);
  }
  if (at_ - handed_ >= kSaftHandedBytes) {
    ::sync_file_range(fd_, static_cast<off64_t>(handed_), static_cast<off64_t>(at_ - handed_),
                      SYNC_FILE_RANGE_WRITE);
    handed_ = at_;
  }
}

}  // namespace tovanel::domain
