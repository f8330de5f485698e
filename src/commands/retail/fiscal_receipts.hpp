#pragma once
// The Z-report commands: create_fiscal_receipt, update_fiscal_receipt, get_fiscal_receipt,
// list_fiscal_receipts, delete_fiscal_receipt, set_fiscal_receipt_vat_lines,
// add_fiscal_receipt_invoice_link, remove_fiscal_receipt_invoice_link,
// set_fiscal_receipt_status and settle_fiscal_receipt_pos.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_fiscal_receipt_commands(CommandRegistry& registry);

}  // namespace tovanel
