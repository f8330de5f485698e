#pragma once
// The desktop facilities the back end asks of the shell, each behind a small interface
// that the shell implements, with an in-memory double for tests and headless runs.
//
// Failures are thrown as AppError of kind Other carrying the platform's own text.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovanel {

// Sends an event to the application's windows. `payload_json` is one JSON text.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;
};

// The operating system's start-at-login entry; it starts the program with "--autostart".
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual bool is_enabled() = 0;
  virtual void set_enabled(bool enabled) = 0;
};

// Shows a folder in the system's file manager; opens a web address in the user's
// default browser.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual void open_path(const std::filesystem::path& path) = 0;
  virtual void open_url(const std::string& url) = 0;
};

// Secrets (tokens, the OAuth client secret) in the operating system's credential store:
// entries addressed by a service and an account name, each holding one UTF-8 text of at
// least 2000 bytes. There is no plaintext fallback: without a store, every call fails.
// Failures throw AppError (Other) whose text is the store's own description, e.g.
// "Platform secure storage failure: {}" or "Couldn't access platform secure storage: {}".
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The entry's text; none when no such entry exists.
  virtual std::optional<std::string> get(const std::string& service,
                                         const std::string& account) = 0;
  // Creates or replaces the entry.
  virtual void set(const std::string& service, const std::string& account,
                   const std::string& secret) = 0;
  // Deletes the entry; false when there was none.
  virtual bool remove(const std::string& service, const std::string& account) = 0;
};

// The desktop's notifications: a title and a body shown by the system.
class OsNotifier {
 public:
  virtual ~OsNotifier() = default;
  virtual void show(std::string_view title, std::string_view body) = 0;
};

// The desktop tray's icons, addressed by id. A program without a tray (headless) has none.
class TrayIcons {
 public:
  virtual ~TrayIcons() = default;
  // Whether an icon with this id is shown.
  virtual bool has(std::string_view id) = 0;
  // The icon's tooltip, or its title where the tray shows no tooltip.
  virtual void set_tooltip(std::string_view id, std::string_view text) = 0;
};

// No tray at all: headless runs.
class NoTrayIcons : public TrayIcons {
 public:
  bool has(std::string_view) override { return false; }
  void set_tooltip(std::string_view, std::string_view) override {}
};

// Icons that exist only in memory, keeping every tooltip set; for tests. `fail_with` makes
// set_tooltip fail with that text.
class RecordingTrayIcons : public TrayIcons {
 public:
  struct Tooltip {
    std::string id;
    std::string text;
  };
  explicit RecordingTrayIcons(std::vector<std::string> ids) : ids_(std::move(ids)) {}
  bool has(std::string_view id) override;
  void set_tooltip(std::string_view id, std::string_view text) override;
  std::vector<Tooltip> tooltips() const;
  void fail_with(std::string text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> ids_;
  std::vector<Tooltip> tooltips_;
  std::string failure_;
};

// Keeps every event; for tests.
class MemoryEventSink : public EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload_json;
  };
  void emit(std::string_view event, std::string_view payload_json) override;
  std::vector<Event> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// An entry that exists only in memory. `fail_with` makes set_enabled fail with that text.
class MemoryAutostart : public Autostart {
 public:
  bool is_enabled() override;
  void set_enabled(bool enabled) override;
  void fail_with(std::string text);

 private:
  std::mutex mutex_;
  bool enabled_ = false;
  std::string failure_;
};

// Records the opened paths and addresses instead of opening them. `fail_with` makes it
// fail; `on_url` runs a browser stand-in for each address (on the caller's thread).
class RecordingOpener : public Opener {
 public:
  void open_path(const std::filesystem::path& path) override;
  void open_url(const std::string& url) override;
  std::vector<std::filesystem::path> opened() const;
  std::vector<std::string> opened_urls() const;
  void fail_with(std::string text);
  void on_url(std::function<void(const std::string&)> browser);

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> opened_;
  std::vector<std::string> urls_;
  std::string failure_;
  std::function<void(const std::string&)> browser_;
};

// Entries in memory only; for tests and headless runs. `fail_with` makes every call
// fail with that text; `fail_set_with` only the writes of accounts starting with
// `account_prefix`.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> get(const std::string& service, const std::string& account) override;
  void set(const std::string& service, const std::string& account,
           const std::string& secret) override;
  bool remove(const std::string& service, const std::string& account) override;

  void fail_with(std::string text);
  void fail_set_with(std::string account_prefix, std::string text);
  // Every entry as (service, account) -> text.
  std::map<std::pair<std::string, std::string>, std::string> entries() const;

 private:
  void check_failure() const;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  std::string failure_;
  std::string set_prefix_, set_failure_;
};

// Keeps the notifications instead of showing them; for tests and the headless host.
// `fail_with` makes show fail with that text.
class RecordingOsNotifier : public OsNotifier {
 public:
  struct Shown {
    std::string title;
    std::string body;
  };
  void show(std::string_view title, std::string_view body) override;
  std::vector<Shown> shown() const;
  void fail_with(std::string text);

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::string failure_;
};

}  // namespace tovanel
