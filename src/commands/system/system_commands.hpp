#pragma once
// The system commands: application information and database path, autostart, the archive
// folder, the activity log and its CSV export, and the manual synchronisation.

#include "lib/dispatcher.hpp"

namespace tovanel {

void register_system_commands(CommandRegistry& registry);

}  // namespace tovanel
