#include "commands/system/system_commands.hpp"

namespace tovanel {

void register_system_commands(CommandRegistry& registry) {}

}  // namespace tovanel
