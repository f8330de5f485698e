#pragma once
// The general ledger's commands: the journal generator, the trial balance, the account
// cards, the journal register and the period locks.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_ledger_commands(CommandRegistry& registry);

}  // namespace tovanel
