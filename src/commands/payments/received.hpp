#pragma once
// The received-invoice register: list, detail, advance candidates, the review commands,
// the VAT re-read from the stored XML files and the CSV export of a selection.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/payments/received.hpp"
#include "ipc/dispatcher.hpp"

namespace tovanel {

// What a received invoice's kept XML says of its figures, ready to be written.
struct ReceivedFigures {
  std::string id;
  db::ReceivedTotals totals;
  std::vector<db::ReceivedVatLine> lines;
  std::optional<double> rate;
  std::optional<double> rate_as_read;  // the row's when its file was read
};

// Reads the invoice's kept XML again (core/kept_file.hpp, inside `roots`); nothing, logged
// at WARN under the caller's name `what`, when the file is refused or is no readable
// invoice.
std::optional<ReceivedFigures> read_received_again(db::Pool& pool, const db::ReceivedXmlRef& ref,
                                                   std::string_view what,
                                                   const std::vector<std::filesystem::path>& roots);

// The CSV text of the rows whose id is in `ids`, in the rows' order: byte-order mark,
// Romanian titles, CR LF line ends; no cell can start a formula.
std::string received_csv(const std::vector<db::ReceivedCsvRow>& rows,
                         const std::vector<std::string>& ids);

void register_received_commands(CommandRegistry& registry);

}  // namespace tovanel
