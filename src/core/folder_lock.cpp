#include "core/folder_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include <sys/file.h>

#include "core/paths.hpp"

namespace tovanel {
namespace fs = std::filesystem;
namespace {

struct HeldFolder {
  std::mutex lock;
  fs::path dir;
  int fd = -1;
};

HeldFolder& held_folder() {
  static HeldFolder held;
  return held;
}

}  // namespace

fs::path resolved_folder(const fs::path& dir) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(dir, ec);
  return ec ? dir : resolved;
}

FolderLock hold_data_folder(const fs::path& dir) {
  if (make_private_dir(dir)) return FolderLock::Unavailable;
  const fs::path resolved = resolved_folder(dir);
  HeldFolder& held = held_folder();
  const std::lock_guard guard(held.lock);
  if (held.fd >= 0 && held.dir == resolved) return FolderLock::Held;
  const int fd =
      ::open((resolved / kFolderLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return FolderLock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? FolderLock::Taken : FolderLock::Unavailable;
  }
  if (held.fd >= 0) ::close(held.fd);
  held.fd = fd;
  held.dir = resolved;
  return FolderLock::Held;
}

}  // namespace tovanel
