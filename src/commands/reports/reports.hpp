#pragma once
// The VAT report by rate, its export to CSV or JSON, and the ageing report with its CSV.

#include <string>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_report_commands(CommandRegistry& registry);

class AppState;
// Reads the overview's two ageing totals as of `as_of` (YYYY-MM-DD) as the overview asks for
// them, so that they are kept when it does.
void keep_overview_agings(const AppState& state, const std::string& company_id,
                          const std::string& as_of);

}  // namespace tovanel
