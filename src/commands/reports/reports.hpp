#pragma once
// The VAT report by rate, its export to CSV or JSON, and the ageing report with its CSV.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_report_commands(CommandRegistry& registry);

}  // namespace tovanel
