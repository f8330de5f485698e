#include "app/overview_ahead.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "commands/declarations/declarations.hpp"
#include "commands/reports/reports.hpp"
#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/companies/users.hpp"
#include "db/declarations/indicators.hpp"
#include "util/dates.hpp"

namespace tovanel {
namespace {

// A file of many companies reads ahead only the few most likely to be opened.
constexpr std::size_t kMostCompanies = 3;

}  // namespace

std::vector<std::string> overview_ahead_companies(db::Pool& pool) {
  auto ids = db::last_companies(pool);
  const auto companies = db::fetch_companies(pool);
  std::erase_if(ids, [&](const std::string& id) {
    return std::none_of(companies.begin(), companies.end(),
                        [&](const db::Company& c) { return c.id == id; });
  });
  if (ids.empty() && companies.size() == 1) ids.push_back(companies.front().id);
  if (ids.size() > kMostCompanies) ids.resize(kMostCompanies);
  return ids;
}

void read_overview_ahead(const AppState& state, std::string_view today, std::stop_token stop) {
  namespace ch = std::chrono;
  const auto day = util::parse_iso_date(today);
  if (!day) return;
  const auto year = day->year();
  const auto shown = static_cast<unsigned>(day->month());
  const std::string month_end =
      util::format_iso_date(ch::year_month_day{year / day->month() / ch::last});
  try {
    for (const auto& id : overview_ahead_companies(state.pool())) {
      if (stop.stop_requested()) return;
      try {
        const bool quarterly = db::vat_period_of(state.pool(), id) == "quarterly";
        const unsigned first = quarterly ? (shown - 1) / 3 * 3 + 1 : shown;
        const unsigned last_month = quarterly ? first + 2 : shown;
        keep_overview_agings(state, id, month_end);
        if (stop.stop_requested()) return;
        keep_overview_vat(
            state, id, util::format_iso_date(year / ch::month{first} / 1),
            util::format_iso_date(ch::year_month_day{year / ch::month{last_month} / ch::last}));
      } catch (const std::exception& e) {
        log::warn(log::kTargetLib, "The overview's figures were not read ahead",
                  {{"company", id}, {"err", e.what()}});
      }
    }
  } catch (const std::exception& e) {
    log::warn(log::kTargetLib, "The overview's figures were not read ahead", {{"err", e.what()}});
  }
}

}  // namespace tovanel
