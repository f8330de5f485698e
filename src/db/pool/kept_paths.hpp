#pragma once
// Builds before this one stored the kept documents' paths absolute. Their rows are rewritten
// relative to the data folder after the program answers, a batch of rows a transaction, so
// that a folder moved whole keeps every document (core/kept_file.hpp reads both forms). A
// path into this data folder, or into a data folder of the program elsewhere (the same one
// before it was moved), keeps its part below the folder; other paths stay as they are.
// A path's new spelling changes no ledger note: the months' change stamps stay as they were.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tovanel::db {

class Pool;

inline constexpr std::size_t kKeptPathBatchRows = 2000;

// Where the pass has come: the next row of each table to look at.
struct KeptPathCursor {
  std::int64_t invoices = 0;
  std::int64_t received = 0;
  std::int64_t receipts = 0;
};

// One batch of at most `rows` rows of one table, from `cursor` on; false when every table
// has been looked at. `changed` counts the rows rewritten.
bool relativize_kept_paths_batch(Pool& pool, const std::filesystem::path& data_dir,
                                 KeptPathCursor& cursor, std::size_t& changed,
                                 std::size_t rows = kKeptPathBatchRows);

// Every batch; answers the rows rewritten.
std::size_t relativize_kept_paths(Pool& pool, const std::filesystem::path& data_dir);

}  // namespace tovanel::db
