#pragma once
// Every file the program writes: the bytes go to a private temporary file beside the
// target, reach the disk, and are renamed into place only once complete (the folder is
// flushed too, so the rename survives a crash). A failed write (a full disk) never leaves
// half a file where a good one was, nor the temporary file, and a link planted at the
// target is replaced, never followed.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "error/app_error.hpp"

namespace tovanel::util {

// What went wrong with `path`, in Romanian; a full disk asks the user to free space.
std::string file_error_text(const std::filesystem::path& path, int err);

// An Io AppError naming `path`, with file_error_text for the failure.
AppError io_error(const std::filesystem::path& path, const std::error_code& ec);
AppError io_error(const std::filesystem::path& path, int err);

// Throws an Io AppError naming the target; the temporary file is removed on failure.
void write_private(const std::filesystem::path& target, std::string_view bytes);
// The same for a copy of the file at `source`.
void copy_private(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes a new private file at `path`, which must not exist (a link there is refused); the
// caller flushes and renames it with replace_file. Removed again when the write fails.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

// The file a rename replaced, still open: freeing a large one's blocks took tens of
// milliseconds of the rename, and delays a disk sync begun while it goes on. Let go of when
// this ends, a large one on a thread of its own.
class ReplacedFile {
 public:
  ReplacedFile() = default;
  // The file at `path`, if one can be read there (a link is not followed).
  explicit ReplacedFile(const std::filesystem::path& path);
  ReplacedFile(ReplacedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ReplacedFile& operator=(ReplacedFile&& other) noexcept;
  ~ReplacedFile() { let_go(); }

 private:
  static constexpr long long kFreedApartBytes = 32LL << 20;
  void let_go() noexcept;
  int fd_ = -1;
};

// Flushes the finished file `staged` and renames it over `target`, durably. The file it
// replaced is let go of with the answer: a caller with more to write keeps it until then.
ReplacedFile replace_file(const std::filesystem::path& staged, const std::filesystem::path& target);

// A private (0600) empty temporary file beside `target` for writers that open files by
// name; rename it over the target with commit(), or it is removed when this ends.
class PrivateTempFile {
 public:
  explicit PrivateTempFile(const std::filesystem::path& target);
  ~PrivateTempFile();
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;

  const std::string& path() const { return tmp_; }
  void commit();

 private:
  std::filesystem::path target_;
  std::string tmp_;
  bool done_ = false;
};

}  // namespace tovanel::util
