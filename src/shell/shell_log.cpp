#include "shell/shell_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/paths.hpp"

namespace tovanel::shell {
namespace {

constexpr std::size_t kFieldMax = 256;

std::mutex g_shell_log_mutex;
std::unique_ptr<ShellLogFile> g_file;

}  // namespace

std::string format_shell_line(std::int64_t unix_seconds, log::Level level, std::string_view target,
                              std::string_view message) {
  std::time_t secs = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                     log::level_name(level), target, message);
}

void setup_shell_log(const std::filesystem::path& log_dir) {
  std::error_code ec = log_dir.empty() ? std::make_error_code(std::errc::invalid_argument)
                                       : make_private_dir(log_dir);
  std::unique_ptr<ShellLogFile> file;
  if (!ec) {
    file = std::make_unique<ShellLogFile>(log_dir / "zelvoran.log");
    if (!file->is_open()) file.reset();
  }
  std::lock_guard lock(g_shell_log_mutex);
  g_file = std::move(file);
}

void shell_log(log::Level level, std::string_view message,
               std::vector<std::pair<std::string, std::string>> fields, std::string_view target) {
  if (level > log::Level::Info) return;
  std::string text(message);
  for (const auto& [name, value] : fields)
    text += fmt::format(" {}={}", name, log::printable(value, kFieldMax));
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  std::string line = format_shell_line(now, level, target, text);
  {
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  std::lock_guard lock(g_shell_log_mutex);
  if (g_file) g_file->append(line);
}

}  // namespace tovanel::shell
