#include "core/paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

#include "error/app_error.hpp"

namespace tovanel {

std::filesystem::path app_data_dir() {
  // An XDG_DATA_HOME that is not absolute is ignored, as the base-directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && *home == '/')
    return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
  throw AppError::shell(
      "cannot resolve the application data folder: neither XDG_DATA_HOME nor HOME is set");
}

std::filesystem::path log_dir() { return app_data_dir() / "logs"; }

std::filesystem::path temp_dir() { return app_data_dir() / "temp"; }

std::error_code make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return ec;
  if (::chmod(dir.c_str(), 0700) != 0) return {errno, std::generic_category()};
  return {};
}

std::error_code make_private_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code ec;
  if (::fchmod(fd, 0600) != 0) ec = {errno, std::generic_category()};
  ::close(fd);
  return ec;
}

std::error_code narrow_if_present(const std::filesystem::path& file) {
  if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT) return {errno, std::generic_category()};
  return {};
}

}  // namespace tovanel
