#include "core/kept_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "util/private_file.hpp"

namespace tovanel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNotRegular =
    "Fișierul {} nu poate fi citit: nu este un fișier obișnuit (este un dosar, un FIFO "
    "sau un dispozitiv).";
constexpr const char* kTooLarge = "Fișierul {} nu poate fi citit: depășește limita de {} MiB.";
constexpr const char* kOutside =
    "Fișierul {} nu poate fi citit: se află în afara dosarelor programului.";
constexpr const char* kEmptyPath = "Calea fișierului lipsește.";

std::optional<fs::path> data_dir_or_none() {
  try {
    return app_data_dir();
  } catch (const AppError&) {
    return std::nullopt;
  }
}

// Whether `inner` is `outer` or below it, component by component.
bool starts_with_dir(const fs::path& inner, const fs::path& outer) {
  auto ai = inner.begin();
  for (auto bi = outer.begin(); bi != outer.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == inner.end() || *ai != *bi) return false;
  }
  return true;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Where the open descriptor really lies, every link resolved.
std::optional<fs::path> opened_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  return fs::path(std::string(buf, static_cast<std::size_t>(n)));
}

}  // namespace

std::string stored_kept_path(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return path.string();
  const auto dir = data_dir_or_none();
  if (!dir) return path.string();
  const fs::path normal = path.lexically_normal();
  const fs::path root = dir->lexically_normal();
  if (!starts_with_dir(normal, root)) return path.string();
  const fs::path rel = normal.lexically_relative(root);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return path.string();
  return rel.generic_string();
}

fs::path resolve_kept_path(std::string_view stored) {
  if (stored.empty()) return {};
  const fs::path path{std::string(stored)};
  if (path.is_absolute()) return path;
  const auto dir = data_dir_or_none();
  return dir ? *dir / path : path;
}

std::string resolved_kept_text(const std::string& stored) {
  return stored.empty() ? stored : resolve_kept_path(stored).string();
}

std::optional<std::string> resolved_kept_text(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  return resolved_kept_text(*stored);
}

bool kept_path_within(std::string_view stored, const std::vector<fs::path>& roots) {
  if (stored.empty()) return false;
  const fs::path normal = resolve_kept_path(stored).lexically_normal();
  if (!normal.is_absolute()) return false;
  for (const auto& root : roots) {
    if (starts_with_dir(normal, root.lexically_normal())) return true;
  }
  return false;
}

namespace {

// The file `stored` names, opened for reading after every check of read_kept_file; `st`
// its status.
Fd open_kept_file(std::string_view stored, std::uint64_t max_bytes,
                  const std::vector<fs::path>& roots, struct stat& st) {
  if (stored.empty()) throw AppError::other(kEmptyPath);
  const fs::path path = resolve_kept_path(stored);
  const std::string name = path.string();
  // Looked at before opening, so that no device is ever opened; the descriptor is
  // checked again below, as the path may change in between.
  if (::stat(path.c_str(), &st) != 0) {
    throw AppError::other(util::file_error_text(path, errno));
  }
  if (!S_ISREG(st.st_mode)) throw AppError::other(fmt::format(fmt::runtime(kNotRegular), name));
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    throw AppError::other(fmt::format(fmt::runtime(kTooLarge), name, max_bytes >> 20));
  }
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) throw AppError::other(util::file_error_text(path, errno));
  if (::fstat(file.fd, &st) != 0) throw AppError::other(util::file_error_text(path, errno));
  if (!S_ISREG(st.st_mode)) throw AppError::other(fmt::format(fmt::runtime(kNotRegular), name));
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    throw AppError::other(fmt::format(fmt::runtime(kTooLarge), name, max_bytes >> 20));
  }
  if (!roots.empty()) {
    const auto real = opened_path(file.fd);
    bool inside = false;
    for (const auto& root : roots) {
      std::error_code ec;
      const fs::path canonical = fs::weakly_canonical(root, ec);
      if (!ec && real && starts_with_dir(*real, canonical)) inside = true;
    }
    if (!inside) throw AppError::other(fmt::format(fmt::runtime(kOutside), name));
  }
  return file;
}

}  // namespace

void check_kept_file(std::string_view stored, std::uint64_t max_bytes,
                     const std::vector<fs::path>& roots) {
  struct stat st {};
  (void)open_kept_file(stored, max_bytes, roots, st);
}

std::string read_kept_file(std::string_view stored, std::uint64_t max_bytes,
                           const std::vector<fs::path>& roots) {
  struct stat st {};
  Fd file = open_kept_file(stored, max_bytes, roots, st);
  const fs::path path = resolve_kept_path(stored);
  const std::string name = path.string();
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // A file that grows while it is read is read to its size at open plus one byte: past
  // the cap it is refused like one that was already too large.
  for (;;) {
    if (got == bytes.size()) {
      if (got >= max_bytes + 1) break;
      bytes.resize(std::min<std::uint64_t>(max_bytes + 1, got + 65536));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw AppError::other(util::file_error_text(path, errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes)
    throw AppError::other(fmt::format(fmt::runtime(kTooLarge), name, max_bytes >> 20));
  bytes.resize(got);
  return bytes;
}

}  // namespace tovanel
