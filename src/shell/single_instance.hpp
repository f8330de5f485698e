#pragma once
// One running program per user: the first start holds a lock file and listens on a Unix
// socket beside it; a later start finds the lock taken, sends its arguments and working
// folder over the socket and ends before it opens anything.

#include <filesystem>
#include <optional>
#include <string>

namespace tovanel::shell {

class SingleInstance {
 public:
  // `dir` holds instance.lock and instance.sock; created with mode 0700.
  explicit SingleInstance(std::filesystem::path dir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // $XDG_RUNTIME_DIR/com.vardoni.zelvoran, else /tmp/com.vardoni.zelvoran-UID.
  static std::filesystem::path default_path();

  // True when this process is the first: it now holds the lock and listens.
  bool acquire();
  // Sends the second start's arguments and working folder to the first; false when the
  // first cannot be reached.
  bool hand_over(int argc, char** argv);

  // The listening socket (for the event loop's watch), -1 when not listening.
  int fd() const { return listen_fd_; }
  // Takes one waiting hand-over: its message (a JSON text), nullopt when none was read.
  std::optional<std::string> accept_one();

 private:
  std::filesystem::path dir_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

}  // namespace tovanel::shell
