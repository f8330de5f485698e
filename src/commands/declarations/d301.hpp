#pragma once
// The special VAT return: rows proposed from received invoices, preview and export.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d301_commands(CommandRegistry& registry);

}  // namespace tovanel
