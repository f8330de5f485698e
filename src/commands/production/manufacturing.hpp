#pragma once
// Bills of materials, production runs, planned orders and their queries.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_manufacturing_commands(CommandRegistry& registry);

}  // namespace tovanel
