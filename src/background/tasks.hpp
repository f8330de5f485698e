#pragma once
// The background tasks of the program, in the order they are started, each with its
// schedule and its pass. A subsystem adds its work by filling the pass of its task here.

#include <string_view>
#include <vector>

#include "background/supervisor.hpp"

namespace tovanel::background {

// The eight tasks in start order; the SPV synchronisation keeps its schedule and does
// nothing until the received-invoice sync brings its work. The status polling and the
// token renewal reach the tax authority through the app's synchronisation services.
std::vector<TaskSpec> background_tasks();

}  // namespace tovanel::background
