#pragma once
// The contract commands: create_contract, update_contract, set_contract_status,
// delete_contract, get_contract, list_contracts, list_contract_recurring.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_contract_commands(CommandRegistry& registry);

}  // namespace tovanel
