#pragma once
// The national bank's exchange rate of a currency on a date, fetched on every call.

#include <string>

#include "util/json_record.hpp"

namespace tovanel {

class CommandRegistry;

struct BnrRateArgs {
  std::string currency;
  std::string date;
};
TOVANEL_JSON_RECORD(BnrRateArgs, currency, date)

// Lei for one unit of the currency; 1.0 for the leu itself, without a download.
double fetch_bnr_rate(const BnrRateArgs& args);

void register_bnr_commands(CommandRegistry& registry);

}  // namespace tovanel
