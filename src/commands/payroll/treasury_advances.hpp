#pragma once
// Treasury-advance commands: grant (row and note together), return, delete, list, get.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_treasury_advance_commands(CommandRegistry& registry);

}  // namespace tovanel
