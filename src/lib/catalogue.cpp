#include "commands/auth/auth_commands.hpp"
#include "commands/companies/companies_commands.hpp"
#include "commands/settings/settings_commands.hpp"
#include "commands/system/system_commands.hpp"
#include "lib/invoke.hpp"

namespace tovanel {

// One line per domain; each domain's issue adds its own.
void register_all_commands(CommandRegistry& registry) {
  register_settings_commands(registry);
  register_system_commands(registry);
  commands::register_auth_commands(registry);
  commands::register_companies_commands(registry);
}

const CommandRegistry& command_catalogue() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    register_all_commands(r);
    return r;
  }();
  return registry;
}

}  // namespace tovanel
