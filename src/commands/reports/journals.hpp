#pragma once
// The sales and purchase journals of a period, written as CSV at a path the user chose.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_journal_commands(CommandRegistry& registry);

}  // namespace tovanel
