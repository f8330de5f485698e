#include "util/zip_writer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>

#include "error/app_error.hpp"

namespace tovanel::util {
namespace {

constexpr std::size_t kBlock = 1 << 16;

AppError zip_io_error(std::string_view what, int err) {
  return AppError::io(fmt::format("{}: {}", what, std::generic_category().message(err)), err);
}

std::string writer_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "ZIP writer error";
}

struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Every entry's deflate state (some 300 KiB) is allocated and freed again; with the
// default padding glibc gives the heap top back after each one and faults it in again for
// the next, which made a ZIP of many small files twenty times slower. Some megabytes kept
// at the top end that.
void keep_heap_top() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_TOP_PAD, 4 << 20); });
}

}  // namespace

ZipWriter::ZipWriter(std::filesystem::path target, mode_t mode)
    : target_(std::move(target)), mtime_(std::time(nullptr)) {
  keep_heap_top();
  tmp_ = (target_.parent_path() / ".zip-XXXXXX").string();
  fd_ = ::mkstemp(tmp_.data());
  if (fd_ < 0) throw zip_io_error(target_.string(), errno);
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
    throw zip_io_error(target_.string(), err);
  }
  zip_ = archive_write_new();
  if (zip_ == nullptr || archive_write_set_format_zip(zip_) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(zip_) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(zip_, 1) != ARCHIVE_OK ||
      archive_write_open_fd(zip_, fd_) != ARCHIVE_OK) {
    const std::string text = zip_ ? writer_error(zip_) : "ZIP writer error";
    if (zip_) archive_write_free(zip_);
    zip_ = nullptr;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
    throw AppError::archive(text);
  }
}

ZipWriter::~ZipWriter() {
  if (committed_) return;
  if (zip_) {
    archive_write_fail(zip_);
    archive_write_free(zip_);
  }
  if (fd_ >= 0) ::close(fd_);
  ::unlink(tmp_.c_str());
}

void ZipWriter::start_entry(std::string_view name, std::uint64_t size) {
  std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_copy_pathname(entry.get(), std::string(name).c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.get(), mtime_, 0);
  if (archive_write_header(zip_, entry.get()) != ARCHIVE_OK) {
    throw AppError::archive(writer_error(zip_));
  }
}

void ZipWriter::write(const char* data, std::size_t size) {
  while (size > 0) {
    const la_ssize_t n = archive_write_data(zip_, data, size);
    if (n < 0) throw AppError::io(writer_error(zip_));
    if (n == 0) throw AppError::io("ZIP write made no progress");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ZipWriter::add_bytes(std::string_view name, std::string_view bytes) {
  start_entry(name, bytes.size());
  write(bytes.data(), bytes.size());
  if (archive_write_finish_entry(zip_) != ARCHIVE_OK) throw AppError::archive(writer_error(zip_));
}

void ZipWriter::add_file(std::string_view name, const std::filesystem::path& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) throw zip_io_error(source.string(), errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) throw zip_io_error(source.string(), errno);
  if (!S_ISREG(st.st_mode)) throw zip_io_error(source.string(), EINVAL);
  start_entry(name, static_cast<std::uint64_t>(st.st_size));
  std::vector<char> block(kBlock);
  std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
  // Exactly the size announced in the header: a file that grows meanwhile is cut there,
  // one that shrinks is refused rather than padded.
  while (left > 0) {
    const ssize_t got = ::read(in, block.data(), std::min<std::uint64_t>(left, block.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw zip_io_error(source.string(), errno);
    }
    if (got == 0) throw AppError::io(fmt::format("{}: shrank while being read", source.string()));
    write(block.data(), static_cast<std::size_t>(got));
    left -= static_cast<std::uint64_t>(got);
  }
  if (archive_write_finish_entry(zip_) != ARCHIVE_OK) throw AppError::archive(writer_error(zip_));
}

std::uint64_t ZipWriter::commit() {
  if (archive_write_close(zip_) != ARCHIVE_OK) throw AppError::archive(writer_error(zip_));
  archive_write_free(zip_);
  zip_ = nullptr;
  struct stat st {};
  int err = 0;
  if (::fsync(fd_) != 0) err = errno;
  if (err == 0 && ::fstat(fd_, &st) != 0) err = errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0 && std::rename(tmp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) throw zip_io_error(target_.string(), err);
  committed_ = true;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace tovanel::util
