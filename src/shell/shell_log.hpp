#pragma once
// The shell's own log records (assets, IPC refusals, navigation, services), kept apart
// from the program's structured events: bracketed lines in UTC, INFO and above, to
// standard output and to zelvoran.log under a 40000-byte limit. At the limit the file
// is renamed to zelvoran.log.1 (one previous file kept, so the last run's errors
// survive) and a new zelvoran.log is begun.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace tovanel::shell {

inline constexpr std::uint64_t kShellLogLimit = log::kLogFileLimit;

// "[2026-12-15][03:44:12][INFO][target] message", without the line feed.
std::string format_shell_line(std::int64_t unix_seconds, log::Level level, std::string_view target,
                              std::string_view message);

// The file target: the same log::RotatingFile the program's own file output writes, so the
// limit counts both.
class ShellLogFile {
 public:
  explicit ShellLogFile(const std::filesystem::path& path, std::uint64_t limit = kShellLogLimit)
      : file_(log::RotatingFile::open(path, limit)) {}

  bool is_open() const { return file_ != nullptr; }
  std::uint64_t counted() const { return file_ ? file_->counted() : 0; }
  // Writes one line (a line feed is added); rotates first when the line would take the
  // counted size past the limit.
  void append(std::string_view line) {
    if (file_) file_->append(line);
  }

 private:
  std::shared_ptr<log::RotatingFile> file_;
};

// Opens zelvoran.log in `log_dir` (created with its parents) for the shell's records;
// without a usable folder the records go to standard output only.
void setup_shell_log(const std::filesystem::path& log_dir);
// Records below INFO are dropped. Fields are appended as name=value, each value cut short
// and with its control characters escaped (log::printable).
void shell_log(log::Level level, std::string_view message,
               std::vector<std::pair<std::string, std::string>> fields = {},
               std::string_view target = "tovanel_shell");

}  // namespace tovanel::shell
