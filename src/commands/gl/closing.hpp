#pragma once
// The ledger's closings and the reports on top of them: profit and loss, the period,
// income-tax, annual and VAT closes, the reconciliation with the VAT return and the
// balance-sheet summary.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_ledger_close_commands(CommandRegistry& registry);

}  // namespace tovanel
