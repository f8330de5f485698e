#pragma once
// The cash receipt commands: create_receipt, get_receipt, list_receipts, delete_receipt
// and generate_receipt_pdf.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_receipt_commands(CommandRegistry& registry);

}  // namespace tovanel
