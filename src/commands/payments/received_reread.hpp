#pragma once
// The received invoices filed before their figures were kept in both currencies (an upgrade
// lists them) are read again from their kept XML once, in the background after the program
// answers. Batch by batch: a batch's files are read first, then its figures and its rows'
// leaving the list are written in one transaction, so a stop anywhere resumes at the next
// start with what is left. A row whose file is refused (core/kept_file.hpp) or is no
// readable invoice is logged and leaves the list too: it never holds a start.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "commands/payments/received.hpp"
#include "db/payments/received.hpp"
#include "db/pool/pool_fwd.hpp"

namespace tovanel {

class App;

inline constexpr std::size_t kRereadBatchRows = 256;

struct RereadCount {
  std::size_t read = 0;
  std::size_t skipped = 0;
};

// A batch's rows as listed and what their files gave (nothing for a file not read).
struct RereadBatch {
  std::vector<db::ReceivedXmlRef> refs;
  std::vector<std::optional<ReceivedFigures>> figures;
};

// The first `rows` rows of the list and their files (inside `roots`) read: nothing written.
RereadBatch read_received_batch(db::Pool& pool, const std::vector<std::filesystem::path>& roots,
                                std::size_t rows = kRereadBatchRows);
// The batch's figures, and its rows' leaving the list, in one transaction. A row whose rate
// was set after it was read keeps that rate (db::replace_received_vat).
void write_received_batch(db::Pool& pool, const RereadBatch& batch, RereadCount& count);

// One batch of at most `rows` rows, files inside `roots`; false when the list was empty.
// A failing write throws and leaves the batch's rows on the list.
bool reread_received_batch(db::Pool& pool, const std::vector<std::filesystem::path>& roots,
                           RereadCount& count, std::size_t rows = kRereadBatchRows);

// Every batch on `pool` until the list is empty.
RereadCount reread_pending_received(db::Pool& pool);

// Every batch until the list is empty or a stop is asked, each under a share of the
// maintenance lock on the books of the moment (a restore may bring others). Failures are
// logged at WARN and end the pass; the next start resumes it.
void reread_received_in_background(App& app, std::stop_token stop);

}  // namespace tovanel
