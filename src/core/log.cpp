#include "core/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <shared_mutex>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/paths.hpp"
#include "util/text.hpp"

namespace tovanel::log {
namespace {

constexpr std::string_view kLevelNames[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
constexpr std::string_view kLevelColours[] = {"\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m",
                                              "\x1b[35m"};

std::optional<Level> parse_level(std::string_view text) {
  const std::string lower = util::ascii_lower(text);
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == ':' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool target_matches(std::string_view directive, std::string_view target) {
  if (target.size() < directive.size() || target.compare(0, directive.size(), directive) != 0)
    return false;
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

std::string now_rfc3339() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1000000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, us % 1000000);
}

// Backslash, line breaks, tabs and the other control characters (DEL included) as escapes,
// so a line written from outside text stays one line and shows no terminal sequence; the
// quote too where the text stands between quotes.
void append_escaped(std::string& out, std::string_view text, bool quoted) {
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += quoted ? "\\\"" : "\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\x{:02x}", c);
        else
          out += static_cast<char>(c);
    }
  }
}

// A value with blanks, quotes or control characters is quoted so the line stays one
// line and readable as name=value pairs.
void append_value(std::string& out, std::string_view value) {
  bool plain = !value.empty();
  for (unsigned char c : value)
    if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7f) plain = false;
  if (plain) {
    out += value;
    return;
  }
  out += '"';
  append_escaped(out, value, true);
  out += '"';
}

class ConsoleSink : public Sink {
 public:
  explicit ConsoleSink(bool colour) : colour_(colour) {}
  void write(const Record& record) override {
    std::string line = format_line(record, colour_);
    line += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

 private:
  bool colour_;
  std::mutex mutex_;
};

class FileSink : public Sink {
 public:
  explicit FileSink(std::shared_ptr<RotatingFile> file) : file_(std::move(file)) {}
  void write(const Record& record) override { file_->append(format_line(record, false)); }

 private:
  std::shared_ptr<RotatingFile> file_;
};

std::mutex g_files_mutex;
std::map<std::string, std::weak_ptr<RotatingFile>> g_files;

struct Config {
  Filter filter = Filter::default_filter();
  std::vector<std::shared_ptr<Sink>> sinks;
};

std::shared_mutex g_core_log_mutex;
// Events before the first install have no sink and are dropped.
std::shared_ptr<const Config> g_config;

std::shared_ptr<const Config> current() {
  std::shared_lock lock(g_core_log_mutex);
  return g_config;
}

}  // namespace

std::string_view level_name(Level level) { return kLevelNames[static_cast<int>(level)]; }

Filter Filter::default_filter() {
  Filter f;
  f.default_level_ = Level::Info;
  f.directives_.push_back({std::string(kTargetSql), Level::Warn});
  return f;
}

Filter Filter::parse(std::optional<std::string_view> spec) {
  if (!spec || trim(*spec).empty()) return default_filter();
  Filter f;
  f.default_level_ = Level::Info;
  bool sql_named = false;
  std::string_view rest = *spec;
  while (true) {
    auto comma = rest.find(',');
    std::string_view item = trim(rest.substr(0, comma));
    if (item.empty()) return default_filter();
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      auto level = parse_level(item);
      if (!level) return default_filter();
      f.default_level_ = *level;
    } else {
      std::string_view target = trim(item.substr(0, eq));
      auto level = parse_level(trim(item.substr(eq + 1)));
      if (!level || !valid_target(target)) return default_filter();
      if (target_matches(target, kTargetSql) || target_matches(kTargetSql, target))
        sql_named = true;
      f.directives_.push_back({std::string(target), *level});
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // The SQL layer stays quiet unless a directive names it.
  if (!sql_named) f.directives_.push_back({std::string(kTargetSql), Level::Warn});
  return f;
}

Filter Filter::from_env() {
  const char* value = std::getenv(kFilterEnvVar);
  if (!value) return default_filter();
  return parse(std::string_view(value));
}

bool Filter::allows(Level level, std::string_view target) const {
  Level limit = default_level_;
  std::size_t best = 0;
  bool found = false;
  for (const auto& d : directives_) {
    if (target_matches(d.target, target) && (!found || d.target.size() >= best)) {
      limit = d.level;
      best = d.target.size();
      found = true;
    }
  }
  return static_cast<int>(level) <= static_cast<int>(limit);
}

std::string format_line(const Record& record, bool colour) {
  std::string out;
  out.reserve(64 + record.message.size());
  out += record.time;
  out += ' ';
  auto name = level_name(record.level);
  if (colour) out += kLevelColours[static_cast<int>(record.level)];
  if (name.size() < 5) out.append(5 - name.size(), ' ');
  out += name;
  if (colour) out += "\x1b[0m";
  out += ' ';
  out += record.target;
  out += ": ";
  out += record.message;
  for (const auto& [k, v] : record.fields) {
    out += ' ';
    out += k;
    out += '=';
    append_value(out, v);
  }
  return out;
}

std::shared_ptr<Sink> console_sink(bool colour) { return std::make_shared<ConsoleSink>(colour); }

std::shared_ptr<Sink> file_sink(const std::filesystem::path& path) {
  auto file = RotatingFile::open(path);
  if (!file) return nullptr;
  return std::make_shared<FileSink>(std::move(file));
}

std::shared_ptr<RotatingFile> RotatingFile::open(const std::filesystem::path& path,
                                                 std::uint64_t limit) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  const std::string key = (ec ? path : absolute).lexically_normal().string();
  std::lock_guard lock(g_files_mutex);
  if (auto live = g_files[key].lock()) return live;
  auto file = std::make_shared<RotatingFile>(path, limit);
  if (!file->is_open()) return nullptr;
  g_files[key] = file;
  return file;
}

RotatingFile::RotatingFile(std::filesystem::path path, std::uint64_t limit)
    : path_(std::move(path)), limit_(limit) {
  std::lock_guard lock(mutex_);
  open_file();
  if (fd_ >= 0 && counted_ >= limit_) rotate();
}

RotatingFile::~RotatingFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RotatingFile::is_open() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

std::uint64_t RotatingFile::counted() const {
  std::lock_guard lock(mutex_);
  return counted_;
}

void RotatingFile::open_file() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  counted_ = 0;
  if (fd_ < 0) return;
  // Whatever the umask, and narrowed when an older build left it readable to others.
  ::fchmod(fd_, 0600);
  struct stat st {};
  if (::fstat(fd_, &st) == 0) counted_ = static_cast<std::uint64_t>(st.st_size);
}

void RotatingFile::rotate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::path previous = path_;
  previous += ".1";
  // rename replaces an older .1 in one step; a failing rename falls back to starting the
  // same file afresh rather than growing it without bound.
  std::filesystem::rename(path_, previous, ec);
  if (ec) std::filesystem::resize_file(path_, 0, ec);
  open_file();
}

void RotatingFile::follow_if_replaced() {
  struct stat on_disk {
  }, open_now{};
  bool same = fd_ >= 0 && ::stat(path_.c_str(), &on_disk) == 0 && ::fstat(fd_, &open_now) == 0 &&
              on_disk.st_ino == open_now.st_ino && on_disk.st_dev == open_now.st_dev;
  if (same) return;
  if (fd_ >= 0) ::close(fd_);
  open_file();
}

void RotatingFile::append(std::string_view line) {
  std::lock_guard lock(mutex_);
  follow_if_replaced();
  if (fd_ < 0) return;
  std::string text;
  if (line.size() > kLogLineMax) {
    std::size_t cut = kLogLineMax;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    text.assign(line.substr(0, cut));
    text += "…";
  } else {
    text.assign(line);
  }
  text += '\n';
  if (counted_ + text.size() > limit_) rotate();
  if (fd_ < 0) return;
  ssize_t n = ::write(fd_, text.data(), text.size());
  if (n > 0) counted_ += static_cast<std::uint64_t>(n);
}

std::string printable(std::string_view text, std::size_t max_bytes) {
  bool cut = false;
  if (text.size() > max_bytes) {
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out;
  out.reserve(text.size() + 8);
  append_escaped(out, text, false);
  if (cut) out += "…";
  return out;
}

bool no_color_requested() {
  const char* v = std::getenv("NO_COLOR");
  return v && *v;
}

void install(Filter filter, std::vector<std::shared_ptr<Sink>> sinks) {
  auto config = std::make_shared<Config>();
  config->filter = std::move(filter);
  config->sinks = std::move(sinks);
  std::unique_lock lock(g_core_log_mutex);
  g_config = std::move(config);
}

std::optional<std::filesystem::path> setup(const std::filesystem::path& log_dir) {
  Filter filter = Filter::from_env();
  std::vector<std::shared_ptr<Sink>> sinks{console_sink(!no_color_requested())};
  std::optional<std::filesystem::path> file_path;
  std::error_code ec = make_private_dir(log_dir);
  if (!ec) {
    auto path = log_dir / "zelvoran.log";
    if (auto sink = file_sink(path)) {
      sinks.push_back(std::move(sink));
      file_path = path;
    }
  }
  install(std::move(filter), std::move(sinks));
  if (file_path) info(kTargetLib, "File logging enabled", {{"path", file_path->string()}});
  return file_path;
}

bool enabled(Level level, std::string_view target) {
  auto config = current();
  return config && !config->sinks.empty() && config->filter.allows(level, target);
}

void write(Level level, std::string_view target, std::string_view message,
           std::vector<Field> fields) {
  auto config = current();
  if (!config || config->sinks.empty() || !config->filter.allows(level, target)) return;
  Record record{level, std::string(target), std::string(message), {}, now_rfc3339()};
  record.fields.reserve(fields.size());
  for (auto& f : fields) record.fields.emplace_back(std::string(f.name), std::move(f.value));
  for (const auto& sink : config->sinks) sink->write(record);
}

void MemorySink::write(const Record& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<Record> MemorySink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void MemorySink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace tovanel::log
