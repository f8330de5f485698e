#pragma once
// Transfers of stock between two warehouses of a company.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_stock_transfer_commands(CommandRegistry& registry);

}  // namespace tovanel
