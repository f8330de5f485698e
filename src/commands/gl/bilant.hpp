#pragma once
// The annual balance-sheet declaration: its preview and its export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_bilant_commands(CommandRegistry& registry);

}  // namespace tovanel
