#pragma once
// One running program per data folder: the first start holds the folder's lock (a file in
// the data folder itself, core/folder_lock.hpp) and listens on a Unix socket in the runtime
// folder named after the data folder's resolved path; a later start on the same books finds
// the lock taken, sends its arguments and working folder over the socket and ends before it
// opens anything. A headless host listens for no hand-over: a window started beside it
// cannot reach it and is refused like a second headless host.

#include <filesystem>
#include <optional>
#include <string>

namespace tovanel::shell {

class SingleInstance {
 public:
  // `data_dir` is the folder whose lock is taken; `runtime_dir` (created with mode 0700)
  // holds the socket of the hand-over.
  SingleInstance(std::filesystem::path runtime_dir, std::filesystem::path data_dir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // $XDG_RUNTIME_DIR/com.vardoni.zelvoran, else /tmp/com.vardoni.zelvoran-UID.
  static std::filesystem::path default_path();

  // True when this process is the first: it now holds the lock and, when `listen`, waits
  // for hand-overs. A data folder that cannot be made has nothing to hand over to either:
  // the first then runs, and opening the books reports the folder.
  bool acquire(bool listen = true);
  // Sends the second start's arguments and working folder to the first; false when the
  // first cannot be reached.
  bool hand_over(int argc, char** argv);

  // The listening socket (for the event loop's watch), -1 when not listening.
  int fd() const { return listen_fd_; }
  // Takes one waiting hand-over: its message (a JSON text), nullopt when none was read.
  std::optional<std::string> accept_one();

 private:
  std::filesystem::path socket_path() const;

  std::filesystem::path dir_;
  std::filesystem::path data_dir_;
  int listen_fd_ = -1;
};

}  // namespace tovanel::shell
