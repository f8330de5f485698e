#pragma once
// Month-end foreign-currency revaluation and its two registers.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_fx_revaluation_commands(CommandRegistry& registry);

}  // namespace tovanel
