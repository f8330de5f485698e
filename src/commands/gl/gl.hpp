#pragma once
// The general ledger's commands: the journal generator, the trial balance, the account
// cards, the journal register and the period locks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "util/json_record.hpp"

namespace tovanel {

void register_ledger_commands(CommandRegistry& registry);

// The most entries (of the cards) or rows (of the register) one whole-range answer holds;
// the rest are read a page at a time.
inline constexpr std::int64_t kWholeAnswerEntries = 50'000;

// The months of a range of real dates (the end not before the start, else a validation
// error), the first and the last cut to it: YYYY-MM and its first and last day in the range.
// A range's figures, or with `by_month` one per month of the range in one answer, for a
// screen that shows several.
struct ByMonthRangeArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  std::optional<bool> by_month;
};
TOVANEL_JSON_RECORD(ByMonthRangeArgs, company_id, period_from, period_to, by_month)

struct RangeMonth {
  std::string month, from, to;
};
std::vector<RangeMonth> months_of_range(const std::string& from, const std::string& to);

}  // namespace tovanel
