#pragma once
// Stores one received e-invoice from the authority's message archive: its row, its VAT
// lines and its two files (invoice.xml and original.zip under the archive's received
// tree), all or nothing. The synchronisation calls it once per downloaded message and
// takes the message as done only when the answer is Imported or Duplicate.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "anaf/archive.hpp"
#include "db/payments/received.hpp"
#include "db/pool/pool.hpp"
#include "ubl/received_reader.hpp"

namespace tovanel {

struct ReceivedMessage {
  std::string id;                            // the authority's message id
  std::optional<std::string> id_solicitare;  // stored as anaf_index
  std::string data_creare;                   // its first four characters name the year folder
};

enum class ReceivedImportOutcome {
  Imported,      // row, VAT lines and files stored
  Duplicate,     // the message id is already stored (for any company); nothing written
  NoXml,         // the archive holds no invoice XML; nothing written
  Unreadable,    // the XML is no readable invoice (the reason in `error`); nothing written
  OtherCompany,  // addressed to another company or to none (the text in `error`); nothing written
  PathRefused,   // the message id cannot name a folder; nothing written
  Failed,        // a write failed; everything of this message was undone
};

struct ReceivedImportResult {
  ReceivedImportOutcome outcome = ReceivedImportOutcome::Failed;
  std::optional<std::string> received_invoice_id;  // when Imported
  std::optional<ubl::ParsedReceivedInvoice> parsed;
  std::string error;  // when Failed or Unreadable
};

using anaf::sanitize_path_component;

// The folder of a message: root/received/{cui}/{year}/{message id}; nullopt when the id is
// empty, "." or "..", holds a path separator or a NUL, or would leave the root.
std::optional<std::filesystem::path> received_message_dir(const std::filesystem::path& root,
                                                          std::string_view company_cui,
                                                          const ReceivedMessage& message);

// Lei for one unit of a currency on a date (YYYY-MM-DD), or nullopt when unknown.
using ExchangeRateLookup =
    std::function<std::optional<double>(const std::string& currency, const std::string& date)>;

// An invoice in a foreign currency that states no rate (nor two VAT totals to derive it
// from) takes `rate_lookup`'s rate of its issue date; without one it is stored without a
// rate, and the ledger waits for it.
ReceivedImportResult import_received_archive(
    db::Pool& pool, const std::filesystem::path& archive_root, const std::string& company_id,
    const std::string& company_cui, const ReceivedMessage& message, std::string_view archive_bytes,
    const ExchangeRateLookup& rate_lookup = {});

}  // namespace tovanel
