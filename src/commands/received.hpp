#pragma once
// The received-invoice register: list, detail, advance candidates, the review commands,
// the VAT re-read from the stored XML files and the CSV export of a selection.

#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

namespace db {
struct ReceivedCsvRow;
}

// The CSV text of the rows whose id is in `ids`, in the rows' order: byte-order mark,
// Romanian titles, CR LF line ends; no cell can start a formula.
std::string received_csv(const std::vector<db::ReceivedCsvRow>& rows,
                         const std::vector<std::string>& ids);

void register_received_commands(CommandRegistry& registry);

}  // namespace tovanel
