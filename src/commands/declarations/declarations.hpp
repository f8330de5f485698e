#pragma once
// The declaration commands: filings, preflight, the validator run, the VAT returns.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_declaration_commands(CommandRegistry& registry);

}  // namespace tovanel
