#pragma once
// Provisions for risks and charges: constitution, reversal, deletion and the list.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_provision_commands(CommandRegistry& registry);

}  // namespace tovanel
