#pragma once
// The yearly dividend statements: D205 for residents, D207 for non-residents; preview and
// export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d205_commands(CommandRegistry& registry);

}  // namespace tovanel
