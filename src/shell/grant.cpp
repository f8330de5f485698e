#include "shell/grant.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/paths.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;
namespace {

// The plugin commands of the page. Anything else named "plugin:" is refused.
constexpr std::string_view kGranted[] = {
    "plugin:app|version",
    "plugin:app|name",
    "plugin:app|identifier",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:event|emit",
    "plugin:window|theme",
    "plugin:process|exit",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:dialog|message",
    "plugin:dialog|ask",
    "plugin:dialog|confirm",
    "plugin:clipboard-manager|write_text",
    "plugin:opener|open_url",
    "plugin:opener|open_path",
    "plugin:opener|reveal_item_in_dir",
    "plugin:fs|exists",
    "plugin:fs|read_file",
    "plugin:fs|read_text_file",
    "plugin:fs|stat",
    "plugin:fs|write_file",
    "plugin:fs|write_text_file",
    // What the start is doing, while the program opens its books (shell/ipc.hpp).
    "plugin:app|startup",
};

constexpr std::string_view kReadCommands[] = {"plugin:fs|exists", "plugin:fs|read_file",
                                              "plugin:fs|read_text_file", "plugin:fs|stat"};
constexpr std::string_view kWriteCommands[] = {"plugin:fs|write_file", "plugin:fs|write_text_file"};
constexpr std::string_view kOpenCommands[] = {"plugin:opener|open_path",
                                              "plugin:opener|reveal_item_in_dir"};

template <size_t N>
bool grant_contains(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// The books and every copy of them the program leaves in its data folder: the journal
// files, the restore's safety copy, a restore's staging folder, an export's snapshot, the
// restore check's copy. Each holds the books whole.
bool is_books_copy(const fs::path& path, const fs::path& data_dir) {
  if (!path_within(path, data_dir)) return false;
  auto rest = path.lexically_relative(data_dir);
  if (rest.empty() || rest == ".") return false;
  const std::string name = rest.begin()->string();
  return name.starts_with("data.db") || name.starts_with(".data.db") ||
         name.starts_with("zelvoran_snapshot_") || name.starts_with(".tovanel-") ||
         name == "data_restore_check.db";
}

fs::path env_path(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? fs::path(v) : fallback;
}

// XDG user folders from ~/.config/user-dirs.dirs ("XDG_DOCUMENTS_DIR="$HOME/Documents"").
fs::path user_dir(const fs::path& config_home, const fs::path& home, std::string_view key,
                  const char* fallback) {
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) return home / fs::path(value.substr(5)).relative_path();
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / fallback;
}

void add_root(std::vector<fs::path>& roots, const fs::path& root) {
  if (root.empty()) return;
  if (auto c = canonical_path(root)) roots.push_back(*c);
}

}  // namespace

std::optional<fs::path> canonical_path(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path c = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return c.lexically_normal();
}

bool path_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

ScopeRoots ScopeRoots::from_environment() {
  const char* h = std::getenv("HOME");
  fs::path home = h && *h ? fs::path(h) : fs::path("/");
  fs::path config_home = env_path("XDG_CONFIG_HOME", home / ".config");
  ScopeRoots roots;
  roots.app_data = app_data_dir();
  roots.app_config = config_home / kAppIdentifier;
  roots.app_cache = env_path("XDG_CACHE_HOME", home / ".cache") / kAppIdentifier;
  roots.temp = env_path("TMPDIR", "/tmp");
  roots.download = user_dir(config_home, home, "XDG_DOWNLOAD_DIR", "Downloads");
  roots.document = user_dir(config_home, home, "XDG_DOCUMENTS_DIR", "Documents");
  roots.desktop = user_dir(config_home, home, "XDG_DESKTOP_DIR", "Desktop");
  return roots;
}

Grant::Grant(ScopeRoots roots) {
  if (auto d = canonical_path(roots.app_data)) data_dir_ = *d;
  for (const auto& r : {roots.app_data, roots.app_config, roots.temp}) add_root(read_roots_, r);
  for (const auto& r :
       {roots.app_config, roots.temp, roots.download, roots.document, roots.desktop})
    add_root(write_roots_, r);
  // Exported files and folders are opened from the program's own folders and the places
  // it writes exports to.
  for (const auto& r :
       {roots.app_data, roots.app_cache, roots.temp, roots.download, roots.document, roots.desktop})
    add_root(open_roots_, r);
}

bool Grant::command_granted(std::string_view command) { return grant_contains(kGranted, command); }

PathAccess Grant::path_access(std::string_view command) {
  if (grant_contains(kReadCommands, command)) return PathAccess::Read;
  if (grant_contains(kWriteCommands, command)) return PathAccess::Write;
  if (grant_contains(kOpenCommands, command)) return PathAccess::Open;
  return PathAccess::None;
}

void Grant::remember_picked(const fs::path& path) {
  if (auto c = canonical_path(path)) {
    std::lock_guard lock(mutex_);
    picked_.insert(*c);
  }
}

bool Grant::path_allowed(const fs::path& path, PathAccess access) const {
  auto c = canonical_path(path);
  if (!c) return false;
  if (!data_dir_.empty()) {
    if (is_books_copy(*c, data_dir_)) return false;
    if (access == PathAccess::Write && path_within(*c, data_dir_)) return false;
  }
  const auto& roots = access == PathAccess::Read    ? read_roots_
                      : access == PathAccess::Write ? write_roots_
                                                    : open_roots_;
  for (const auto& root : roots)
    if (path_within(*c, root)) return true;
  std::lock_guard lock(mutex_);
  return picked_.count(*c) > 0;
}

bool Grant::url_allowed(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://", "mailto:", "tel:"})
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  return false;
}

GrantDecision Grant::decide(std::string_view command, std::string_view target) const {
  std::string name(command);
  if (!command_granted(command)) return {false, name + " not allowed"};
  if (command == "plugin:opener|open_url")
    return url_allowed(target) ? GrantDecision{true, {}}
                               : GrantDecision{false, "url not allowed by the scope"};
  PathAccess access = path_access(command);
  if (access == PathAccess::None) return {true, {}};
  if (!path_allowed(fs::path(std::string(target)), access)) {
    const std::string where = target.empty() ? std::string("(nicio cale)") : std::string(target);
    return {false, access == PathAccess::Write
                       ? "Fișierul nu poate fi salvat în „" + where +
                             "”: programul scrie doar în dosarele Documente, Descărcări și "
                             "Desktop sau în locul ales în fereastra de salvare."
                       : "Fișierul „" + where + "” nu poate fi deschis de program."};
  }
  return {true, {}};
}

}  // namespace tovanel::shell
