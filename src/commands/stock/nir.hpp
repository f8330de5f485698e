#pragma once
// Goods-received notes: creation, finalization, the link to a received invoice, queries.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_nir_commands(CommandRegistry& registry);

}  // namespace tovanel
