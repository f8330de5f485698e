#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "core/paths.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;
namespace {

bool socket_address(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string p = path.string();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return true;
}

}  // namespace

SingleInstance::SingleInstance(fs::path dir) : dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    std::error_code ec;
    fs::remove(dir_ / "instance.sock", ec);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

fs::path SingleInstance::default_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return fs::path(runtime) / kAppIdentifier;
  return fs::path("/tmp") / (std::string(kAppIdentifier) + "-" + std::to_string(::getuid()));
}

bool SingleInstance::acquire() {
  ::mkdir(dir_.c_str(), 0700);
  lock_fd_ =
      ::open((dir_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Without a usable folder there is nothing to hand over to: run as the first.
  if (lock_fd_ < 0) return true;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    return false;
  }
  sockaddr_un addr;
  fs::path sock = dir_ / "instance.sock";
  if (!socket_address(sock, addr)) return true;
  ::unlink(sock.c_str());  // a stale socket of a run that ended without clean-up
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ >= 0 &&
      (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
       ::listen(listen_fd_, 4) != 0)) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  if (listen_fd_ >= 0) ::chmod(sock.c_str(), 0600);
  return true;
}

bool SingleInstance::hand_over(int argc, char** argv) {
  nlohmann::json message;
  message["args"] = nlohmann::json::array();
  for (int i = 0; i < argc; ++i) message["args"].push_back(argv[i]);
  std::error_code ec;
  message["cwd"] = fs::current_path(ec).string();
  std::string text = message.dump() + "\n";
  sockaddr_un addr;
  if (!socket_address(dir_ / "instance.sock", addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

std::optional<std::string> SingleInstance::accept_one() {
  if (listen_fd_ < 0) return std::nullopt;
  int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  // A small message; a silent peer is given up after a second.
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > 65536 || text.find('\n') != std::string::npos) break;
  }
  ::close(fd);
  return text;
}

}  // namespace tovanel::shell
