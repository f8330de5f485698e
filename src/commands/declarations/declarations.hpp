#pragma once
// The declaration commands: filings, preflight, the validator run, the VAT returns.

#include <string>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_declaration_commands(CommandRegistry& registry);

class AppState;
// Reads the overview's VAT position of the period from `from` to `to` (YYYY-MM-DD) as the
// overview asks for it, so that it is kept when it does.
void keep_overview_vat(const AppState& state, const std::string& company_id,
                       const std::string& from, const std::string& to);

}  // namespace tovanel
