#pragma once
// The tray's menu and what each entry does, apart from the toolkit that shows it.

#include <span>
#include <string>
#include <string_view>

namespace tovanel {

class App;

struct TrayEntry {
  std::string_view id;    // empty for a separator
  std::string_view text;
};

// The nine entries, top to bottom.
std::span<const TrayEntry> tray_menu();

// What the menu acts on; the window implements it.
class TrayActions {
 public:
  virtual ~TrayActions() = default;
  // Shows and focuses window "main"; false when there is no such window.
  virtual bool show_and_focus() = 0;
  virtual void quit(int code) = 0;
  // Starts the tray synchronisation as a task and returns at once.
  virtual void start_sync() = 0;
};

// Emits `tray_navigate` with the route to the windows; failures are ignored.
void emit_tray_navigate(App& app, std::string_view route);

void handle_tray_menu_event(App& app, TrayActions& actions, std::string_view id);

}  // namespace tovanel
