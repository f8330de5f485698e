#pragma once

#include <future>
#include <system_error>
#include <type_traits>

namespace tovanel::util {

// The cores this process may run on (its affinity, as a container or taskset grants it),
// between 1 and at_most: what a pool of worker threads for one job should count.
unsigned usable_cores(unsigned at_most);

// `work` run on a thread of its own; where no thread can be had, by the first get() of its
// answer, on the caller's. Either way the answer (or what it threw) comes from get().
template <typename Work>
std::future<std::invoke_result_t<Work&>> beside(Work work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace tovanel::util
