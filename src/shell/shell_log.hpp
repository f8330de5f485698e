#pragma once
// The shell's own log records (assets, IPC refusals, navigation, services), kept apart
// from the program's structured events: bracketed lines in UTC, INFO and above, to
// standard output and to zelvoran.log under a 40000-byte limit. At the limit the file
// is renamed to zelvoran.log.1 (one previous file kept, so the last run's errors
// survive) and a new zelvoran.log is begun.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace tovanel::shell {

inline constexpr std::uint64_t kShellLogLimit = 40000;

// "[2026-12-15][03:44:12][INFO][target] message", without the line feed.
std::string format_shell_line(std::int64_t unix_seconds, log::Level level, std::string_view target,
                              std::string_view message);

// The file target: counts the size found at open plus what it writes itself.
class ShellLogFile {
 public:
  // Opens (creating) the file; rotates first when it already holds `limit` bytes or more.
  explicit ShellLogFile(std::filesystem::path path, std::uint64_t limit = kShellLogLimit);
  ~ShellLogFile();
  ShellLogFile(const ShellLogFile&) = delete;
  ShellLogFile& operator=(const ShellLogFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  std::uint64_t counted() const { return counted_; }
  // Writes one line (a line feed is added); rotates first when the line would take the
  // counted size past the limit.
  void append(std::string_view line);

 private:
  void open();
  void rotate();

  std::filesystem::path path_;
  std::uint64_t limit_;
  std::uint64_t counted_ = 0;
  int fd_ = -1;
  std::mutex mutex_;
};

// Opens zelvoran.log in `log_dir` (created with its parents) for the shell's records;
// without a usable folder the records go to standard output only.
void setup_shell_log(const std::filesystem::path& log_dir);
// Records below INFO are dropped. Fields are appended as name=value.
void shell_log(log::Level level, std::string_view message,
               std::vector<std::pair<std::string, std::string>> fields = {},
               std::string_view target = "tovanel_shell");

}  // namespace tovanel::shell
