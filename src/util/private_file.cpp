#include "util/private_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <sys/stat.h>

#include "error/app_error.hpp"
#include "util/no_room.hpp"

namespace tovanel::util {

std::string file_error_text(const std::filesystem::path& path, int err) {
  const std::string name = path.string();
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return fmt::format(
          "Spațiu insuficient pe disc: {} nu a fost scris. Eliberați spațiu pe disc și încercați "
          "din nou.",
          name);
    case ENOTDIR:
      return fmt::format("O componentă a căii {} nu este un dosar.", name);
    case ENOENT:
      return fmt::format("Calea {} nu există.", name);
    case EACCES:
    case EPERM:
      return fmt::format("Accesul la {} nu este permis.", name);
    case EROFS:
      return fmt::format("Discul pe care se află {} permite doar citirea.", name);
    case EISDIR:
      return fmt::format("{} este un dosar, nu un fișier.", name);
    case ENAMETOOLONG:
      return fmt::format("Calea {} este prea lungă.", name);
    case EFBIG:
      return fmt::format(
          "Fișierul {} nu a fost scris: depășește dimensiunea maximă a unui fișier pe acest "
          "disc.",
          name);
    default:
      return fmt::format("Fișierul {} nu poate fi scris sau citit (eroare de sistem {}).", name,
                         err);
  }
}

bool no_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

AppError no_room_error(const std::filesystem::path& path, int err) {
  return AppError(ErrorKind::Other, file_error_text(path, err), err);
}

AppError io_error(const std::filesystem::path& path, const std::error_code& ec) {
  if (no_room(ec.value())) return no_room_error(path, ec.value());
  return AppError::io(file_error_text(path, ec.value()), ec.value());
}

AppError io_error(const std::filesystem::path& path, int err) {
  return io_error(path, std::error_code(err, std::generic_category()));
}

ReplacedFile::ReplacedFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)) {}

ReplacedFile& ReplacedFile::operator=(ReplacedFile&& other) noexcept {
  if (this != &other) {
    let_go();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void ReplacedFile::let_go() noexcept {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return;
  // Only a file no name is left to is freed by its last close.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 &&
      st.st_size >= kFreedApartBytes) {
    try {
      std::thread([fd] { ::close(fd); }).detach();
      return;
    } catch (const std::system_error&) {
      // Freed here.
    }
  }
  ::close(fd);
}

namespace {

// Opens a fresh 0600 file beside `target`; answers its descriptor and fills `tmp`.
int open_beside(const std::filesystem::path& target, std::string& tmp) {
  tmp = (target.parent_path() / ".tovanel-XXXXXX").string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw io_error(target, errno);
  if (::fchmod(fd, 0600) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw io_error(target, err);
  }
  return fd;
}

// The rename itself reaches the disk only with its folder: without this a crash may bring
// back the old file, or none, after the answer said the new one was written.
int sync_parent(const std::filesystem::path& target) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL ? 0 : err;  // some file systems cannot sync a folder
}

// Flushes `fd`, closes it and renames `tmp` over `target`, into `replaced` the file it
// replaced; answers the first error.
int finish(int fd, const std::string& tmp, const std::filesystem::path& target, int err,
           ReplacedFile& replaced) {
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) {
    ReplacedFile old(target);
    if (std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err == 0) replaced = std::move(old);
  }
  if (err == 0) return sync_parent(target);
  ::unlink(tmp.c_str());
  return err;
}

int finish(int fd, const std::string& tmp, const std::filesystem::path& target, int err) {
  ReplacedFile replaced;
  return finish(fd, tmp, target, err, replaced);
}

}  // namespace

void write_private(const std::filesystem::path& target, std::string_view bytes) {
  std::string tmp;
  const int fd = open_beside(target, tmp);
  int err = 0;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if ((err = finish(fd, tmp, target, err)) != 0) throw io_error(target, err);
}

void copy_private(const std::filesystem::path& source, const std::filesystem::path& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw io_error(source, errno);
  std::string tmp;
  int fd = -1;
  try {
    fd = open_beside(target, tmp);
  } catch (...) {
    ::close(in);
    throw;
  }
  int err = 0;
  bool read_failed = false;
  char block[1 << 16];
  while (err == 0) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      err = errno;
      read_failed = true;
    }
    if (got <= 0) break;
    for (ssize_t done = 0; err == 0 && done < got;) {
      const ssize_t n = ::write(fd, block + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno != EINTR) err = errno;
      if (n > 0) done += n;
    }
  }
  ::close(in);
  if ((err = finish(fd, tmp, target, err)) != 0) throw io_error(read_failed ? source : target, err);
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw io_error(path, errno);
  int err = 0;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    throw io_error(path, err);
  }
}

ReplacedFile replace_file(const std::filesystem::path& staged,
                          const std::filesystem::path& target) {
  const int fd = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw io_error(staged, errno);
  ReplacedFile replaced;
  const int err = finish(fd, staged.string(), target, 0, replaced);
  if (err != 0) throw io_error(target, err);
  return replaced;
}

PrivateTempFile::PrivateTempFile(const std::filesystem::path& target) : target_(target) {
  ::close(open_beside(target, tmp_));
}

PrivateTempFile::~PrivateTempFile() {
  if (!done_) ::unlink(tmp_.c_str());
}

void PrivateTempFile::commit() {
  // Opened by name: a writer that replaced the file instead of writing into it is refused.
  const int fd = ::open(tmp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw io_error(target_, errno);
  const int err = finish(fd, tmp_, target_, 0);
  if (err != 0) throw io_error(target_, err);
  done_ = true;
}

}  // namespace tovanel::util
