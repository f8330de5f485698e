#pragma once
// The product catalogue commands (list, search, get, create, update, delete), the account
// mapping of the product types, and product groups.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_product_commands(CommandRegistry& registry);

}  // namespace tovanel
