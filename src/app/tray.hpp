#pragma once
// The tray's menu and what each entry does, apart from the toolkit that shows it.

#include <span>
#include <string_view>

#include "shell/tray.hpp"

namespace tovanel {

class App;

using shell::TrayActions;
using shell::TrayEntry;

// The nine entries, top to bottom.
std::span<const TrayEntry> tray_menu();

// Emits `tray_navigate` with the route to the windows; failures are ignored.
void emit_tray_navigate(App& app, std::string_view route);

void handle_tray_menu_event(App& app, TrayActions& actions, std::string_view id);

}  // namespace tovanel
