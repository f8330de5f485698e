#pragma once
// The recapitulative statement of intra-EU operations: figures, preview and export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d390_commands(CommandRegistry& registry);

}  // namespace tovanel
