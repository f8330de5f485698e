#pragma once
// Warehouses, manual stock entries, stock queries and a product's valuation setting.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_stock_commands(CommandRegistry& registry);

}  // namespace tovanel
