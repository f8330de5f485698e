#pragma once
// The desktop facilities the back end asks of the shell, each behind a small interface
// that the shell implements, with an in-memory double for tests and headless runs.
//
// Failures are thrown as AppError of kind Other carrying the platform's own text.

#include <filesystem>
#include <mutex>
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

// Shows a folder in the system's file manager.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual void open_path(const std::filesystem::path& path) = 0;
};

// The desktop's notifications: a title and a body shown by the system.
class OsNotifier {
 public:
  virtual ~OsNotifier() = default;
  virtual void show(std::string_view title, std::string_view body) = 0;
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

// Records the opened paths instead of opening them. `fail_with` makes it fail.
class RecordingOpener : public Opener {
 public:
  void open_path(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> opened() const;
  void fail_with(std::string text);

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> opened_;
  std::string failure_;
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
