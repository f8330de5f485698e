#pragma once

namespace tovanel::util {

// The cores this process may run on (its affinity, as a container or taskset grants it),
// between 1 and at_most: what a pool of worker threads for one job should count.
unsigned usable_cores(unsigned at_most);

}  // namespace tovanel::util
