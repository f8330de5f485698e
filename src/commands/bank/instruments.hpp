#pragma once
// Cheques and promissory notes: the register and the operations of their life.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_instrument_commands(CommandRegistry& registry);

}  // namespace tovanel
