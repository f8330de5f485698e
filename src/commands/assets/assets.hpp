#pragma once
// Fixed assets: the register, the monthly depreciation run, revaluation, disposal and the
// fiscal-versus-book schedule.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_fixed_asset_commands(CommandRegistry& registry);

}  // namespace tovanel
