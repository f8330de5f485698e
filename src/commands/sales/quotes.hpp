#pragma once
// The quote and order commands: create_quote, update_quote, set_quote_status,
// delete_quote, convert_quote_to_invoice, get_quote, list_quotes, and their order twins.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_quote_commands(CommandRegistry& registry);

}  // namespace tovanel
