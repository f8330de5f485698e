#pragma once
// Bills of materials, production runs, planned orders and their queries.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_productie_commands(CommandRegistry& registry);

}  // namespace tovanel
