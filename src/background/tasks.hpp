#pragma once
// The background tasks of the program, in the order they are started, each with its
// schedule and its pass. A subsystem adds its work by filling the pass of its task here.

#include <string_view>
#include <vector>

#include "background/supervisor.hpp"

namespace tovanel::background {

// The eight tasks in start order; the three whose work the tax authority client brings
// (status polling, SPV synchronisation, token renewal) keep their schedule and do nothing
// until it does.
std::vector<TaskSpec> background_tasks();

}  // namespace tovanel::background
