#pragma once
// The VAT-rate catalogue commands and the advisory vat_rate_note.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/dispatcher.hpp"

namespace tovanel {

// The editor's note on a rate used at an issue date (compared as text with 2025-08-01 and
// 2026-07-31): the repeal of 5 % and 19 %, the transitional and the expired 9 %; nullopt
// for every other rate and date.
std::optional<std::string> vat_rate_note_text(std::int64_t rate_pct, std::string_view issue_date);

void register_vat_rate_commands(CommandRegistry& registry);

}  // namespace tovanel
