#pragma once
// Prepaid expenses and deferred income: schedules, their list and the monthly recognition.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_accrual_commands(CommandRegistry& registry);

}  // namespace tovanel
