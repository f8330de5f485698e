#pragma once
// The yearly D205 statement of dividends paid to resident natural persons: preview and export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d205_commands(CommandRegistry& registry);

}  // namespace tovanel
