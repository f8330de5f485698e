#pragma once
// The staged-import commands: import_wave_c_stage, import_wave_c_preview,
// import_wave_c_commit. The work is in staging.hpp; the readers of other programs' files
// in the adapters beside it.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_import_wave_c_commands(CommandRegistry& registry);

}  // namespace tovanel
