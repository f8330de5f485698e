#pragma once
// Files written at a path the user chose: the bytes go to a private temporary file beside
// the target, which is renamed into place only once complete. A failed write never leaves
// half a file where a good one was, and a link planted at the target is replaced, not
// followed.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "error/app_error.hpp"

namespace tovanel::util {

// An Io AppError naming `path`, with the system's message for the failure.
AppError io_error(const std::filesystem::path& path, const std::error_code& ec);
AppError io_error(const std::filesystem::path& path, int err);

// Throws an Io AppError naming the target; the temporary file is removed on failure.
void write_private(const std::filesystem::path& target, std::string_view bytes);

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
