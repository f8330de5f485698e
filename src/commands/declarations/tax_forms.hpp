#pragma once
// The income-tax returns computed from the books (D100, D101) and the hand-filled forms
// (D700, D710): figures, previews and exports.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_d100_commands(CommandRegistry& registry);
void register_d101_commands(CommandRegistry& registry);
void register_d700_commands(CommandRegistry& registry);
void register_d710_commands(CommandRegistry& registry);

}  // namespace tovanel
