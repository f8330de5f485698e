#include "domain/declarations/saft/parts.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/private_file.hpp"

namespace tovanel::domain::declarations::saft {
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
// How many bytes written through the cache are handed to the disk at a time.
constexpr std::uint64_t kSaftHandedBytes = std::uint64_t{16} << 20;

}  // namespace

SaftFileOut::SaftFileOut(int fd, bool direct, std::function<void(int)> failed)
    : fd_(fd), failed_(std::move(failed)), block_(nullptr, &std::free) {
  if (!direct) return;
  block_.reset(static_cast<char*>(std::aligned_alloc(kSaftDirectAlign, kSaftDirectBlock)));
  direct_ = true;
  // Without the block every byte goes through the cache, which the flag would refuse.
  if (!block_) end_direct();
}

void SaftFileOut::put(std::string_view bytes) {
  char* block = block_.get();
  while (direct_ && !bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kSaftDirectBlock - used_);
    std::memcpy(block + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == kSaftDirectBlock) write_block();
  }
  write_through(bytes);
}

void SaftFileOut::end_direct() {
  if (!direct_) return;
  direct_ = false;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) failed_(errno);
  const std::size_t used = std::exchange(used_, 0);
  write_through({block_.get(), used});
}

void SaftFileOut::write_block() {
  char* block = block_.get();
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, block + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EINVAL && done == 0) {
      // The file system took the flag but not the write: the cache it is.
      end_direct();
      return;
    }
    if (n < 0) failed_(errno);
    done += static_cast<std::size_t>(n);
    at_ += static_cast<std::uint64_t>(n);
    if (done < used_) {
      // A short write leaves the rest unaligned.
      std::memmove(block, block + done, used_ - done);
      used_ -= done;
      end_direct();
      return;
    }
  }
  used_ = 0;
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

}  // namespace tovanel::domain::declarations::saft
