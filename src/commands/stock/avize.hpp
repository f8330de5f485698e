#pragma once
// Delivery notes: drafts, issue from stock, conversion to the invoice issued on their basis.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_aviz_commands(CommandRegistry& registry);

}  // namespace tovanel
