#pragma once
// The statement import and matching commands: import_bank_statement, list_bank_statements,
// list_bank_transactions, match_bank_txn, unmatch_bank_txn, ignore_bank_txn. The readers
// live in bank/, the storage in db/bank/bank_statements.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_bank_import_commands(CommandRegistry& registry);

}  // namespace tovanel
