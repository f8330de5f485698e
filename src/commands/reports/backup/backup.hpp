#pragma once
// Backup and restore, the personal-data export and the data wipe.
//
// The restore and the wipe run under the maintenance lock (state/maintenance.hpp): other
// commands are answered busy and background passes wait meanwhile. A restore checks the
// whole backup on scratch copies first, then swaps the database and the folders by
// rename, undoing every swap when one fails; the program then serves the restored
// database at once and the session ends. The swap is recorded before its first rename, so
// a crash in it is finished or undone at the next start (db/pool/swap_journal.hpp).

#include <filesystem>

#include "ipc/dispatcher.hpp"

namespace tovanel {

// The restore of `import_backup`, for a caller that holds no command share.
void restore_backup(App& app, const AppState& state, const std::filesystem::path& zip);

void register_backup_commands(CommandRegistry& registry);

}  // namespace tovanel
