#include "shell/shell_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include <fmt/format.h>
#include <sys/stat.h>

namespace tovanel::shell {
namespace {

std::mutex g_mutex;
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

ShellLogFile::ShellLogFile(std::filesystem::path path, std::uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
  std::lock_guard lock(mutex_);
  open();
  if (is_open() && counted_ >= limit_) rotate();
}

ShellLogFile::~ShellLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ShellLogFile::open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  counted_ = 0;
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) counted_ = static_cast<std::uint64_t>(st.st_size);
}

void ShellLogFile::rotate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::path previous = path_;
  previous += ".1";
  // rename replaces an older zelvoran.log.1 in one step; a failing rename falls back to
  // starting the same file afresh rather than growing it without bound.
  std::filesystem::rename(path_, previous, ec);
  if (ec) std::filesystem::resize_file(path_, 0, ec);
  open();
}

void ShellLogFile::append(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  std::string text(line);
  text += '\n';
  if (counted_ + text.size() > limit_) rotate();
  if (fd_ < 0) return;
  ssize_t n = ::write(fd_, text.data(), text.size());
  if (n > 0) counted_ += static_cast<std::uint64_t>(n);
}

void setup_shell_log(const std::filesystem::path& log_dir) {
  std::error_code ec;
  std::filesystem::create_directories(log_dir, ec);
  std::unique_ptr<ShellLogFile> file;
  if (!ec) {
    file = std::make_unique<ShellLogFile>(log_dir / "zelvoran.log");
    if (!file->is_open()) file.reset();
  }
  std::lock_guard lock(g_mutex);
  g_file = std::move(file);
}

void shell_log(log::Level level, std::string_view message,
               std::vector<std::pair<std::string, std::string>> fields, std::string_view target) {
  if (level > log::Level::Info) return;
  std::string text(message);
  for (const auto& [name, value] : fields) text += fmt::format(" {}={}", name, value);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  std::string line = format_shell_line(now, level, target, text);
  {
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  std::lock_guard lock(g_mutex);
  if (g_file) g_file->append(line);
}

}  // namespace tovanel::shell
