#pragma once
// The catalogue of every command built so far: each domain's register function, once.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_all_commands(CommandRegistry& registry);
// Built on first use and kept for the life of the program.
const CommandRegistry& command_catalogue();

}  // namespace tovanel
