#pragma once
// The chart-of-accounts commands and the one-time seeding with the standard list.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_account_commands(CommandRegistry& registry);

}  // namespace tovanel
