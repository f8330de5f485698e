#pragma once
// The general ledger's commands: the journal generator, the trial balance, the account
// cards, the journal register and the period locks.

#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_ledger_commands(CommandRegistry& registry);

// The months of a range of real dates (the end not before the start, else a validation
// error), the first and the last cut to it: YYYY-MM and its first and last day in the range.
struct RangeMonth {
  std::string month, from, to;
};
std::vector<RangeMonth> months_of_range(const std::string& from, const std::string& to);

}  // namespace tovanel
