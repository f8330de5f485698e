#pragma once
// Which plugin commands the page of window "main" may run, and on which paths.
//
// Only the commands the front end uses are granted; every other "plugin:" name is refused
// before it runs. Paths are canonicalised (symbolic links and ".." resolved) before any
// scope test. The database files and the data folder are never writable by the page, and
// the database files never readable.

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::shell {

// The folders that the scopes name.
struct ScopeRoots {
  std::filesystem::path app_data;  // data.db and logs/ live here
  std::filesystem::path app_config;
  std::filesystem::path app_cache;
  std::filesystem::path temp;
  std::filesystem::path download;
  std::filesystem::path document;
  std::filesystem::path desktop;

  // From XDG and HOME (XDG_DOWNLOAD_DIR and friends read from user-dirs.dirs when set).
  static ScopeRoots from_environment();
};

enum class PathAccess { None, Read, Write, Open };

struct GrantDecision {
  bool allowed = false;
  std::string reason;  // the refusal text that reaches the page
};

class Grant {
 public:
  explicit Grant(ScopeRoots roots);

  // Whether a plugin command name ("plugin:fs|read_file") is granted at all.
  static bool command_granted(std::string_view command);
  // The kind of path check a granted command needs (None when it takes no path).
  static PathAccess path_access(std::string_view command);
  // The check for a command with its path or URL argument (empty when it takes none).
  GrantDecision decide(std::string_view command, std::string_view target) const;

  // A path the user picked in a dialog this run; readable and writable (outside the data
  // folder) until the program ends.
  void remember_picked(const std::filesystem::path& path);

  bool path_allowed(const std::filesystem::path& path, PathAccess access) const;
  static bool url_allowed(std::string_view url);

 private:
  std::vector<std::filesystem::path> read_roots_, write_roots_, open_roots_;
  std::filesystem::path data_dir_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> picked_;
};

// The canonical form of an absolute path: symbolic links of the existing part resolved,
// "." and ".." removed. nullopt for a relative or empty path.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path);
// True when `path` is `root` or lies below it (both canonical).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace tovanel::shell
