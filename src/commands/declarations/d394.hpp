#pragma once

// The informative statement D394: figures, summary extract, preview and official export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d394_commands(CommandRegistry& registry);

}  // namespace tovanel
