#pragma once
// get_setting, get_all_settings, set_setting: the interface's direct access to the settings
// table. Keys that hold per-company tokens are hidden on every read and refused on every
// write; archive_path_override is readable but only its dedicated command may change it.

#include <string_view>

#include "ipc/dispatcher.hpp"

namespace tovanel {

// True when the key begins (byte-exact) with "anaf_token_" or "smartbill_token_".
bool is_hidden_setting_key(std::string_view key);

void register_settings_commands(CommandRegistry& registry);

}  // namespace tovanel
