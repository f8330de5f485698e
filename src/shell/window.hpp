#pragma once
// The desktop front door: window "main" (GTK 3 + WebKitGTK 4.1) serving the asset table
// through the program's own URI scheme, IPC through a script message handler, the tray,
// the single-instance hand-over and the window state.

#include <functional>
#include <memory>
#include <string>

#include "shell/tray.hpp"

namespace tovanel::shell {

struct AppContext;
class IpcEntry;
class EventHub;
class Grant;
class SingleInstance;

// The program's own scheme; pages are tovanel://localhost/...
inline constexpr const char* kScheme = "tovanel";

struct WindowDeps {
  const AppContext& context;
  const std::string& key;
  const IpcEntry& ipc;
  EventHub& events;
  TrayMenu tray;
  SingleInstance* single_instance = nullptr;
  // Logging and the start-up block; run once, on a thread of its own, once the window shows
  // its page (which shows the start's progress). The tray is built when it returns.
  std::function<void()> setup_app;
  // Set by the window: ends the event loop with a code (process exit, tray quit).
  std::function<void(int)>* exit_loop = nullptr;
  // Set by the window: the GTK dialogs for the plugin host.
  std::function<void()> on_ready;
  // Given the tray icon's text setter while the icon exists; none: the program is not told.
  WindowTray* tray_icons = nullptr;
};

// Runs until the window is closed or the program quits; answers the exit code.
int run_window(WindowDeps& deps);

}  // namespace tovanel::shell
