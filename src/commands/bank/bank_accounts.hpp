#pragma once
// A company's bank accounts and the data of a payment order.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_bank_account_commands(CommandRegistry& registry);

}  // namespace tovanel
