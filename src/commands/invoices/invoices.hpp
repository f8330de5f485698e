#pragma once
// The issued-invoice commands: list_invoices, get_invoice, create_invoice_draft,
// update_invoice_draft, set_invoice_status, delete_invoice, devalidate_invoice,
// reopen_rejected_invoice, storno_invoice, duplicate_invoice; the recurring templates
// (create/list/update/toggle/delete_recurring_invoice); and the advance settlements of
// issued and received invoices.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_invoice_commands(CommandRegistry& registry);
void register_recurring_commands(CommandRegistry& registry);
void register_advance_settlement_commands(CommandRegistry& registry);

}  // namespace tovanel
