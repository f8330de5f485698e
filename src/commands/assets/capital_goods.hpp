#pragma once
// Capital goods: the register and the yearly VAT deduction adjustments.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_capital_good_commands(CommandRegistry& registry);

}  // namespace tovanel
