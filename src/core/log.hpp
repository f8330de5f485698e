#pragma once
// Structured logging: events with a level, a target (the module that logs), a message
// and named fields, filtered by target prefix and written as one line per output.
//
// Thread safety: every function may be called from any thread. The configuration is
// installed once at start-up; `install` may be called again (tests do) and replaces it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

struct Field {
  std::string_view name;
  std::string value;
};

// Targets follow the module path, library name first.
inline constexpr std::string_view kTargetLib = "zelvoran_desktop_lib";
// Events of the SQL access layer itself (connections, statements) use this prefix.
inline constexpr std::string_view kTargetSql = "sql";

// The filter: the most specific (longest) matching target directive decides, else the
// default level. A directive's target matches a target equal to it or starting with
// it followed by "::".
class Filter {
 public:
  // INFO everywhere, WARN for the SQL layer.
  static Filter default_filter();
  // Comma-separated directives, each `level` or `target=level`. Unset, empty or any
  // malformed directive gives the default filter.
  static Filter parse(std::optional<std::string_view> spec);
  // Reads the TOVANEL_LOG environment variable.
  static Filter from_env();

  bool allows(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;
    Level level;
  };
  Level default_level_ = Level::Info;
  std::vector<Directive> directives_;
};

// Name of the environment variable that holds the filter.
inline constexpr const char* kFilterEnvVar = "TOVANEL_LOG";

// One formatted event.
struct Record {
  Level level;
  std::string target;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string time;  // RFC 3339 UTC with microseconds, e.g. 2026-12-15T03:23:11.123456Z
};

// The plain line of a record, without colours and without the trailing line feed.
std::string format_line(const Record& record, bool colour = false);

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// The size limit of zelvoran.log, shared by every writer of the file.
inline constexpr std::uint64_t kLogFileLimit = 40000;
// A line longer than this is cut before it reaches a log file, so no single record can
// outgrow the limit (room is left for the "…" mark and the line feed).
inline constexpr std::size_t kLogLineMax = kLogFileLimit - 4;

// A log file under a size limit. At the limit the file is renamed to <name>.1 (one
// previous file kept) and a new one begun; a file renamed away by someone else is
// followed. Created 0600. Every writer of one path shares one instance (open() answers the
// live one), so the limit holds whoever writes.
class RotatingFile {
 public:
  // Opens (creating) the file; rotates first when it already holds `limit` bytes or more.
  // nullptr when it cannot be opened.
  static std::shared_ptr<RotatingFile> open(const std::filesystem::path& path,
                                            std::uint64_t limit = kLogFileLimit);
  RotatingFile(std::filesystem::path path, std::uint64_t limit);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  bool is_open() const;
  // The size of the current file as counted: what was found at open plus what was written.
  std::uint64_t counted() const;
  // Writes one line (cut to kLogLineMax, a line feed added); rotates first when the line
  // would take the file past the limit.
  void append(std::string_view line);

 private:
  void open_file();
  void rotate();
  void follow_if_replaced();

  std::filesystem::path path_;
  std::uint64_t limit_;
  std::uint64_t counted_ = 0;
  int fd_ = -1;
  mutable std::mutex mutex_;
};

// `text` fit for one log line: cut to at most `max_bytes` (at a character boundary, with
// "…" added when cut), control characters and backslashes escaped (\n, \t, \xNN).
// For values an outsider chooses, such as a refused command name.
std::string printable(std::string_view text, std::size_t max_bytes = 80);

// Standard output; colours unless disabled.
std::shared_ptr<Sink> console_sink(bool colour);
// Appends to a file (a RotatingFile), creating it when missing; nullptr when it cannot be
// opened.
std::shared_ptr<Sink> file_sink(const std::filesystem::path& path);

// True when NO_COLOR holds a non-empty value.
bool no_color_requested();

// Replaces the process-wide configuration.
void install(Filter filter, std::vector<std::shared_ptr<Sink>> sinks);

// The setup of the program: filter from the environment, console, and the file
// zelvoran.log in `log_dir` (created with its parents) when it can be opened. Returns
// the log file's path when the file output was installed.
std::optional<std::filesystem::path> setup(const std::filesystem::path& log_dir);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message,
           std::vector<Field> fields = {});

inline void error(std::string_view target, std::string_view message,
                  std::vector<Field> fields = {}) {
  write(Level::Error, target, message, std::move(fields));
}
inline void warn(std::string_view target, std::string_view message,
                 std::vector<Field> fields = {}) {
  write(Level::Warn, target, message, std::move(fields));
}
inline void info(std::string_view target, std::string_view message,
                 std::vector<Field> fields = {}) {
  write(Level::Info, target, message, std::move(fields));
}
inline void debug(std::string_view target, std::string_view message,
                  std::vector<Field> fields = {}) {
  write(Level::Debug, target, message, std::move(fields));
}

// Collects records in memory; for tests.
class MemorySink : public Sink {
 public:
  void write(const Record& record) override;
  std::vector<Record> records() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace tovanel::log
