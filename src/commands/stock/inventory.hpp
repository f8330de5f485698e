#pragma once
// Stock counts: sessions, their count lists, finalization with the inventory register and
// the posting of the differences.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_inventory_commands(CommandRegistry& registry);

}  // namespace tovanel
