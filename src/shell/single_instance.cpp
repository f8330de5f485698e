#include "shell/single_instance.hpp"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "core/folder_lock.hpp"
#include "core/paths.hpp"
#include "util/hash.hpp"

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

SingleInstance::SingleInstance(fs::path runtime_dir, fs::path data_dir)
    : dir_(std::move(runtime_dir)), data_dir_(std::move(data_dir)) {}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    std::error_code ec;
    fs::remove(socket_path(), ec);
  }
}

// Named after the resolved data folder: two starts on one set of books find one socket,
// starts on two folders two.
fs::path SingleInstance::socket_path() const {
  const std::string folder = resolved_folder(data_dir_).string();
  const std::string digest = util::to_hex(util::sha256(folder)).substr(0, 16);
  return dir_ / ("instance-" + digest + ".sock");
}

fs::path SingleInstance::default_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return fs::path(runtime) / kAppIdentifier;
  return fs::path("/tmp") / (std::string(kAppIdentifier) + "-" + std::to_string(::getuid()));
}

bool SingleInstance::acquire(bool listen) {
  const FolderLock held = hold_data_folder(data_dir_);
  if (held == FolderLock::Taken) return false;
  if (held != FolderLock::Held || !listen) return true;
  ::mkdir(dir_.c_str(), 0700);
  sockaddr_un addr;
  fs::path sock = socket_path();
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
  if (!socket_address(socket_path(), addr)) return false;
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
