#include "shell/services.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "util/private_file.hpp"

namespace tovanel::shell {
namespace fs = std::filesystem;

void ScriptedDialogs::push_open(std::vector<fs::path> paths) {
  std::lock_guard lock(mutex_);
  opens_.push_back(std::move(paths));
}
void ScriptedDialogs::push_save(std::optional<fs::path> path) {
  std::lock_guard lock(mutex_);
  saves_.push_back(std::move(path));
}
void ScriptedDialogs::push_confirm(bool yes) {
  std::lock_guard lock(mutex_);
  confirms_.push_back(yes);
}
DownloadsDialogs::DownloadsDialogs(fs::path downloads) : downloads_(std::move(downloads)) {}

std::vector<fs::path> DownloadsDialogs::open(const DialogRequest&) { return {}; }

namespace {

// Room in a file name (NAME_MAX) for the longest " (n)" a taken name gets.
constexpr std::size_t kNameBytes = 255 - 6;

// The name the file gets is the name answered: a control character (a NUL ends the name the
// system sees) becomes "_", and a name too long for the folder loses the end of its stem,
// never the extension nor half a character.
std::string download_name(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  if (text.size() <= kNameBytes) return text;
  const fs::path whole(text);
  std::string extension = whole.extension().string();
  if (extension.size() > 16) extension.clear();
  std::string stem = text.substr(0, text.size() - extension.size());
  std::size_t cut = kNameBytes - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  stem.resize(cut);
  return stem + extension;
}

}  // namespace

std::optional<fs::path> DownloadsDialogs::save(const DialogRequest& request) {
  // Only the proposed name's last part: a page cannot steer the file out of the folder.
  fs::path name = download_name(fs::path(request.default_path).filename().string());
  const std::string text = name.string();
  if (text.empty() || text == "." || text == "..") name = "document";
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(downloads_, ec);
  if (ec) return std::nullopt;
  fs::path target = downloads_ / name;
  for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
    target = downloads_ /
             (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
  }
  if (fs::exists(target, ec)) return std::nullopt;
  return target;
}

bool DownloadsDialogs::message(const DialogRequest& request) {
  return request.kind == DialogRequest::Kind::Message;
}

std::vector<DialogRequest> ScriptedDialogs::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}
std::vector<fs::path> ScriptedDialogs::open(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (opens_.empty()) return {};
  auto out = std::move(opens_.front());
  opens_.pop_front();
  return out;
}
std::optional<fs::path> ScriptedDialogs::save(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (saves_.empty()) return std::nullopt;
  auto out = std::move(saves_.front());
  saves_.pop_front();
  return out;
}
bool ScriptedDialogs::message(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (confirms_.empty()) return request.kind == DialogRequest::Kind::Message;
  bool out = confirms_.front();
  confirms_.pop_front();
  return out;
}

void RecordingUrlOpener::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back("url:" + url);
}
void RecordingUrlOpener::open_path(const fs::path& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back("path:" + path.string());
}
void RecordingUrlOpener::reveal(const fs::path& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back("reveal:" + path.string());
}
std::vector<std::string> RecordingUrlOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingNotifier::notify(const std::string& title, const std::string& body) {
  std::lock_guard lock(mutex_);
  sent_.emplace_back(title, body);
}
std::vector<std::pair<std::string, std::string>> RecordingNotifier::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void MemoryClipboard::write_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}
std::string MemoryClipboard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

XdgAutostart::XdgAutostart(fs::path entry, fs::path executable)
    : entry_(std::move(entry)), executable_(std::move(executable)) {}

fs::path XdgAutostart::default_entry() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw AppError::other("no home folder for the autostart entry");
    base = fs::path(home) / ".config";
  }
  return base / "autostart" / (std::string(kAppIdentifier) + ".desktop");
}

bool XdgAutostart::is_enabled() {
  std::ifstream in(entry_);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  return true;
}

namespace {
// Desktop-entry Exec quoting: the path in double quotes with its specials escaped.
std::string exec_quote(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}
}  // namespace

void XdgAutostart::set_enabled(bool enabled) {
  std::error_code ec;
  if (!enabled) {
    fs::remove(entry_, ec);
    if (ec) throw AppError::other(ec.message());
    return;
  }
  fs::create_directories(entry_.parent_path(), ec);
  if (ec) throw AppError::other(ec.message());
  const std::string entry =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tovanel\n"
      "Exec=" +
      exec_quote(executable_.string()) +
      " --autostart\n"
      "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  try {
    util::write_private(entry_, entry);
  } catch (const AppError& e) {
    throw AppError::other(e.text());
  }
}

}  // namespace tovanel::shell
