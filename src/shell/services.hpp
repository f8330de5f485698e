#pragma once
// Desktop services of the shell, each behind a small interface chosen at start, with a
// double for tests and headless runs.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.hpp"

namespace tovanel::shell {

struct DialogRequest {
  enum class Kind { Open, Save, Message, Confirm } kind = Kind::Open;
  std::string title;
  std::string message;  // Message and Confirm
  bool directory = false;
  bool multiple = false;
  std::string default_path;
};

// File and message dialogs. Open answers the picked paths (empty when cancelled), Save
// the chosen path (empty when cancelled), Confirm whether the user agreed.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::vector<std::filesystem::path> open(const DialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> save(const DialogRequest& request) = 0;
  virtual bool message(const DialogRequest& request) = 0;
};

// Answers from a queue; an empty queue cancels. Keeps every request.
class ScriptedDialogs : public Dialogs {
 public:
  void push_open(std::vector<std::filesystem::path> paths);
  void push_save(std::optional<std::filesystem::path> path);
  void push_confirm(bool yes);
  std::vector<DialogRequest> requests() const;

  std::vector<std::filesystem::path> open(const DialogRequest& request) override;
  std::optional<std::filesystem::path> save(const DialogRequest& request) override;
  bool message(const DialogRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<std::vector<std::filesystem::path>> opens_;
  std::deque<std::optional<std::filesystem::path>> saves_;
  std::deque<bool> confirms_;
  std::vector<DialogRequest> requests_;
};

// The headless run's dialogs: no one is there to pick a place, so a save lands in the
// downloads folder under the proposed file name (as a browser download would, " (1)" and
// on when taken); an open picks nothing (the page says that opening needs the window).
class DownloadsDialogs : public Dialogs {
 public:
  explicit DownloadsDialogs(std::filesystem::path downloads);

  std::vector<std::filesystem::path> open(const DialogRequest& request) override;
  std::optional<std::filesystem::path> save(const DialogRequest& request) override;
  bool message(const DialogRequest& request) override;

 private:
  std::mutex mutex_;
  std::filesystem::path downloads_;
};

// URLs and files in their default programs. The shell checks scopes before calling.
class UrlOpener : public Opener {
 public:
  virtual void open_url(const std::string& url) = 0;
  virtual void reveal(const std::filesystem::path& path) = 0;
};

// The desktop's default programs (GIO, which hands over to xdg-open's handlers).
std::shared_ptr<UrlOpener> desktop_opener();

class RecordingUrlOpener : public UrlOpener {
 public:
  void open_url(const std::string& url) override;
  void open_path(const std::filesystem::path& path) override;
  void reveal(const std::filesystem::path& path) override;
  std::vector<std::string> opened() const;  // "url:...", "path:...", "reveal:..."

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

// libnotify; a notification daemon that cannot be reached is logged and skipped.
std::shared_ptr<Notifier> desktop_notifier();

class RecordingNotifier : public Notifier {
 public:
  void notify(const std::string& title, const std::string& body) override;
  std::vector<std::pair<std::string, std::string>> sent() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> sent_;
};

// The desktop's Secret Service through libsecret (the CredentialStore of
// core/platform.hpp). Failures are AppError (Other) with the store's texts.
std::shared_ptr<CredentialStore> secret_service_store();

// The XDG autostart entry ($XDG_CONFIG_HOME/autostart/com.vardoni.zelvoran.desktop) that
// starts `executable` with "--autostart".
class XdgAutostart : public Autostart {
 public:
  XdgAutostart(std::filesystem::path entry, std::filesystem::path executable);
  static std::filesystem::path default_entry();
  bool is_enabled() override;
  void set_enabled(bool enabled) override;

 private:
  std::filesystem::path entry_, executable_;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void write_text(const std::string& text) = 0;
};

class MemoryClipboard : public Clipboard {
 public:
  void write_text(const std::string& text) override;
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace tovanel::shell

namespace tovanel::shell {

// The toolkit's dialogs and clipboard for the window; for headless runs, dialogs that
// cancel and a clipboard in memory.
std::shared_ptr<Dialogs> make_dialogs(bool desktop);
std::shared_ptr<Clipboard> make_clipboard(bool desktop);

}  // namespace tovanel::shell
