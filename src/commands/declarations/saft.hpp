#pragma once
// The audit file (D406): the official export, its preview and the sales-only file.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_saft_commands(CommandRegistry& registry);

}  // namespace tovanel
