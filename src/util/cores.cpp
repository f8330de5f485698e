#include "util/cores.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tovanel::util {

unsigned usable_cores(unsigned at_most) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(n, 1, static_cast<int>(std::max(at_most, 1U))));
}

}  // namespace tovanel::util
