#pragma once
// The archive folder's commands: moving it, its size, the check that every invoice's XML
// file is where the database says, and the ZIP of a company's invoice files.

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

struct ArchiveIntegrityReport {
  std::uint64_t checked = 0;
  std::vector<std::string> missing;
  bool ok = true;
  // Missing files of documents still within their retention period.
  std::uint64_t missing_under_retention = 0;
};

void register_archive_commands(CommandRegistry& registry);

}  // namespace tovanel
