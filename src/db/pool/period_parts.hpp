#pragma once
// A period read in date order, in parts read side by side where the pool's idle connections
// and cores can be had.

#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/cores.hpp"
#include "util/dates.hpp"

namespace tovanel::db {

// `read(conn, first, before)` reads from the day `first` to the period's end `to`, below
// `before` when given. The first part, from `from`, is read here by `read_first(before)`; the
// later ones meanwhile, each on an idle connection of the pool, and their answers come back in
// date order, so adding them in turn is one reading in date order. A later part's fault comes
// out of its answer, after the earlier parts': the earliest is met first.
template <typename ReadFirst, typename Read>
auto read_period_in_parts(Pool& pool, std::string_view from, std::string_view to,
                          const ReadFirst& read_first, const Read& read)
    -> std::vector<std::invoke_result_t<const Read&, Connection&, std::string_view,
                                        std::optional<std::string_view>>> {
  using Part = std::invoke_result_t<const Read&, Connection&, std::string_view,
                                    std::optional<std::string_view>>;
  std::vector<PooledConnection> others;
  for (unsigned k = 1; k < util::usable_cores(3); ++k) {
    auto idle = pool.try_acquire_idle();
    if (!idle) break;
    others.push_back(std::move(*idle));
  }
  const std::vector<std::string> starts =
      util::later_parts_first_days(from, to, static_cast<unsigned>(others.size()) + 1);
  // A range of fewer days than parts has fewer parts: the connections left go back.
  while (others.size() > starts.size()) others.pop_back();
  std::vector<std::future<Part>> later;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::optional<std::string_view> before =
        k + 1 < starts.size() ? std::optional<std::string_view>(starts[k + 1]) : std::nullopt;
    later.push_back(util::beside([&read, &other = *others[k], first = std::string_view(starts[k]),
                                  before] { return read(other, first, before); }));
  }
  read_first(starts.empty() ? std::nullopt : std::optional<std::string_view>(starts.front()));
  std::vector<Part> parts;
  parts.reserve(later.size());
  for (auto& part : later) parts.push_back(part.get());
  return parts;
}

}  // namespace tovanel::db
