#pragma once
// The dividend register's commands: create (row and its ledger note together), correct the
// beneficiary, delete (row and note together) and list.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_dividend_commands(CommandRegistry& registry);

}  // namespace tovanel
