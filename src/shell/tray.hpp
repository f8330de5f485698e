#pragma once
// What the window's tray shows and what it acts on; the menu's entries and their meaning
// come from the program above the shell.

#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/platform.hpp"

namespace tovanel::shell {

struct TrayEntry {
  std::string_view id;  // empty for a separator
  std::string_view text;
};

// What a menu entry may ask of the window.
class TrayActions {
 public:
  virtual ~TrayActions() = default;
  // Shows and focuses window "main"; false when there is no such window.
  virtual bool show_and_focus() = 0;
  virtual void quit(int code) = 0;
  // Starts the tray synchronisation as a task and returns at once.
  virtual void start_sync() = 0;
};

struct TrayMenu {
  // Top to bottom.
  std::span<const TrayEntry> entries;
  // Called on the loop thread with the chosen entry's id.
  std::function<void(TrayActions&, std::string_view id)> on_select;
  // The synchronisation `start_sync` runs on a thread of its own.
  std::function<void()> sync;
};

// The window's tray icon as the program reaches it from any thread: the window attaches
// the icon's text setter once the icon exists and detaches it before the loop ends; until
// then, and after, there is no icon.
class WindowTray : public TrayIcons {
 public:
  bool has(std::string_view id) override;
  void set_tooltip(std::string_view id, std::string_view text) override;
  void attach(std::string id, std::function<void(const std::string&)> set_text);
  void detach();

 private:
  std::mutex mutex_;
  std::string id_;
  std::function<void(const std::string&)> set_text_;
};

}  // namespace tovanel::shell
