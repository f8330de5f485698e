#pragma once
// The pre-filled VAT return (e-TVA): its download and its reconciliation with the books;
// and the check of the built-in form versions against the published catalogue.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_etva_commands(CommandRegistry& registry);

}  // namespace tovanel
