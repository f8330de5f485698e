#pragma once
// The Intrastat threshold and cash-VAT ceiling indicators.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_indicator_commands(CommandRegistry& registry);

}  // namespace tovanel
