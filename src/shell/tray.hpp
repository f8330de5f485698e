#pragma once
// What the window's tray shows and what it acts on; the menu's entries and their meaning
// come from the program above the shell.

#include <functional>
#include <span>
#include <string_view>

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

}  // namespace tovanel::shell
