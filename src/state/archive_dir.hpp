#pragma once
// Where the archive folder is: the setting `archive_path_override` when present and not
// empty, taken as stored, else the folder `archive` of the application-data folder. Every
// reader and writer of the archive goes through this rule.

#include <filesystem>
#include <vector>

#include "state/app_state.hpp"

namespace tovanel {

// Shell error when the application-data folder cannot be found; an unreadable setting
// counts as absent.
std::filesystem::path resolve_archive_dir(const AppState& state);

// The same rule over a pool of its own (a restored or staged database).
std::filesystem::path resolve_archive_dir(db::Pool& pool);

// The folders a stored document path may lead into: the data folder and the archive folder
// (core/kept_file.hpp). Empty when the data folder cannot be found.
std::vector<std::filesystem::path> kept_file_roots(const AppState& state);
std::vector<std::filesystem::path> kept_file_roots(db::Pool& pool);

}  // namespace tovanel
