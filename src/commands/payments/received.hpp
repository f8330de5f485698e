#pragma once
// The received-invoice register: list, detail, advance candidates, the review commands,
// the VAT re-read from the stored XML files and the CSV export of a selection.

#include <cstddef>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

namespace db {
struct ReceivedCsvRow;
class Pool;
}  // namespace db

// The one-time re-read of the invoices filed before their figures were kept in both
// currencies (the migration lists them): each is read from its kept XML and leaves the
// list, read or not. Answers how many were read.
std::size_t reread_pending_received(db::Pool& pool);

// The CSV text of the rows whose id is in `ids`, in the rows' order: byte-order mark,
// Romanian titles, CR LF line ends; no cell can start a formula.
std::string received_csv(const std::vector<db::ReceivedCsvRow>& rows,
                         const std::vector<std::string>& ids);

void register_received_commands(CommandRegistry& registry);

}  // namespace tovanel
