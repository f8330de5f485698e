#include "commands/backup/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel::backup {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFilesVacuumInto = "VACUUM INTO ?1";
constexpr const char* kVacuumFailed = "VACUUM INTO failed: ";
constexpr const char* kRemoveDirFailed = "Eroare ștergere director ";
constexpr const char* kRemoveFileFailed = "Eroare ștergere fișier ";

std::string utc_format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char out[64];
  const std::size_t n = std::strftime(out, sizeof out, format, &tm);
  return std::string(out, n);
}

using util::io_error;

}  // namespace

std::string utc_stamp() { return utc_format("%Y%m%d_%H%M%S"); }
std::string utc_readme_date() { return utc_format("%d.%m.%Y %H:%M UTC"); }

void zip_add_dir_recursive(util::ZipWriter& zip, const fs::path& dir, std::string_view prefix) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) throw io_error(dir, ec);
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw io_error(dir, ec);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) throw io_error(it->path(), ec);
    if (!fs::is_regular_file(status)) continue;  // folders are walked, links and others skipped
    std::string name(prefix);
    for (const auto& part : it->path().lexically_relative(dir)) {
      name += '/';
      name += util::lossy_utf8(part.native());
    }
    zip.add_file(name, it->path());
  }
  if (ec) throw io_error(dir, ec);
}

Snapshot::Snapshot(const AppState& state, const fs::path& folder) {
  // A fresh empty file of our own: VACUUM INTO accepts it, and two exports in the same
  // second no longer collide.
  std::string name = (folder / ("zelvoran_snapshot_" + utc_stamp() + "_XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    throw AppError::io(fmt::format("{}: {}", name, std::generic_category().message(errno)), errno);
  }
  ::close(fd);
  path_ = name;
  try {
    auto conn = state.pool().acquire();
    conn->prepare(kFilesVacuumInto).bind(1, path_.string()).exec();
  } catch (const AppError& e) {
    ::unlink(path_.c_str());
    throw AppError::other(kVacuumFailed + e.text());
  }
}

Snapshot::~Snapshot() { ::unlink(path_.c_str()); }

void clear_directory(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw io_error(dir, ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw io_error(dir, ec);
    const fs::path path = it->path();
    const bool is_dir = it->is_directory(ec) && !it->is_symlink(ec);
    std::error_code removal;
    if (is_dir) {
      fs::remove_all(path, removal);  // removes links inside as links
    } else {
      fs::remove(path, removal);
    }
    if (removal) {
      throw AppError::archive(fmt::format("{}{}: {}", is_dir ? kRemoveDirFailed : kRemoveFileFailed,
                                          path.string(), removal.message()));
    }
  }
  if (ec) throw io_error(dir, ec);
}

}  // namespace tovanel::backup

namespace tovanel::backup {

std::string retention_first_year(int years) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  return fmt::format("{:04}", tm.tm_year + 1900 - years);
}

}  // namespace tovanel::backup
