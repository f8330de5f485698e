#pragma once
// Manual journal notes: create, list and delete.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_manual_journal_commands(CommandRegistry& registry);

}  // namespace tovanel
