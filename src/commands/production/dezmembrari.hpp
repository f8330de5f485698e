#pragma once
// Disassembly documents: creation, posting and queries.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_dezmembrari_commands(CommandRegistry& registry);

}  // namespace tovanel
