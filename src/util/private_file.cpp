#include "util/private_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>
#include <sys/stat.h>

#include "error/app_error.hpp"

namespace tovanel::util {

AppError io_error(const std::filesystem::path& path, const std::error_code& ec) {
  return AppError::io(fmt::format("{}: {}", path.string(), ec.message()), ec.value());
}

AppError io_error(const std::filesystem::path& path, int err) {
  return io_error(path, std::error_code(err, std::generic_category()));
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
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    throw io_error(target, err);
  }
}

PrivateTempFile::PrivateTempFile(const std::filesystem::path& target) : target_(target) {
  ::close(open_beside(target, tmp_));
}

PrivateTempFile::~PrivateTempFile() {
  if (!done_) ::unlink(tmp_.c_str());
}

void PrivateTempFile::commit() {
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) throw io_error(target_, errno);
  done_ = true;
}

}  // namespace tovanel::util
