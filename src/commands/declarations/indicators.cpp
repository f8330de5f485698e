#include "commands/declarations/indicators.hpp"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "db/declarations/indicators.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "domain/declarations/thresholds.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kBadAsOf = "Data de referință „{}” nu este o dată reală (AAAA-LL-ZZ).";

struct AsOfArgs {
  std::string company_id;
  std::string as_of;
};
TOVANEL_JSON_RECORD(AsOfArgs, company_id, as_of)

struct IntrastatFlow {
  std::string ytd_ron;
  std::int64_t pct = 0;
  std::string level;
};
TOVANEL_JSON_RECORD(IntrastatFlow, ytd_ron, pct, level)

struct IntrastatStatus {
  std::string threshold_ron;
  IntrastatFlow dispatches;
  IntrastatFlow arrivals;
};
TOVANEL_JSON_RECORD(IntrastatStatus, threshold_ron, dispatches, arrivals)

struct CashVatPlafonStatus {
  bool on_cash_vat = false;
  std::string ca_ron;
  std::int64_t plafon_lei = 0;
  bool exceeded = false;
  std::optional<std::string> breach_month;
  std::optional<std::string> notificare_deadline;
  std::optional<std::string> cash_vat_stops_after;
};
TOVANEL_JSON_RECORD(CashVatPlafonStatus, on_cash_vat, ca_ron, plafon_lei, exceeded, breach_month,
                    notificare_deadline, cash_vat_stops_after)

// The reference date and the first day of its year.
std::pair<std::string, std::string> year_to(const std::string& as_of) {
  if (as_of.size() != 10 || !util::parse_iso_date(as_of))
    throw AppError::validation(fmt::format(kBadAsOf, as_of));
  return {as_of.substr(0, 4) + "-01-01", as_of};
}

IntrastatFlow flow(const Decimal& value, std::int64_t threshold) {
  IntrastatFlow f;
  f.ytd_ron =
      value.round_dp(2, RoundingMode::TowardZero).to_string_fixed(2, RoundingMode::TowardZero);
  f.pct = (value * Decimal(100) / Decimal(threshold))
              .round_dp(0, RoundingMode::HalfEven)
              .to_int64()
              .value_or(0);
  f.level = value > Decimal(threshold) ? "exceeded" : f.pct >= 80 ? "approaching" : "ok";
  return f;
}

IntrastatStatus intrastat_status(const AppState& state, const AsOfArgs& a) {
  const auto [from, to] = year_to(a.as_of);
  const std::int64_t threshold = domain::threshold_on(domain::Threshold::Intrastat, to);
  const auto flows = db::sum_intrastat_flows(state.pool(), a.company_id, from, to);
  return {fmt::format("{}.00", threshold), flow(flows.dispatches, threshold),
          flow(flows.arrivals, threshold)};
}

std::string last_day_of(int year, unsigned month) {
  const std::chrono::year_month_day_last last{std::chrono::year(year) / std::chrono::month(month) /
                                              std::chrono::last};
  return fmt::format("{:04}-{:02}-{:02}", year, month, static_cast<unsigned>(last.day()));
}

// A monthly payer notifies by the 20th of the month after the breach and leaves the system
// at that month's end; a quarterly payer by the 20th after the breach's quarter, leaving at
// the end of the quarter that follows it.
CashVatPlafonStatus cash_vat_plafon_status(const AppState& state, const AsOfArgs& a) {
  const auto [from, to] = year_to(a.as_of);
  CashVatPlafonStatus out;
  out.on_cash_vat = db::load_cash_vat_window(state.pool(), a.company_id).enabled;
  out.plafon_lei = domain::threshold_on(domain::Threshold::CashVatCeiling, to);
  const auto months = db::monthly_turnover(state.pool(), a.company_id, from, to);
  Decimal total;
  std::int64_t cumulated = 0;
  for (const auto& [month, value] : months) {
    total += value;
    if (out.breach_month) continue;
    const std::int64_t whole =
        value.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
    if (__builtin_add_overflow(cumulated, whole, &cumulated))
      cumulated = whole > 0 ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
    if (cumulated > out.plafon_lei) out.breach_month = month;
  }
  out.ca_ron = total.round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
  if (!out.breach_month) return out;
  out.exceeded = true;
  const int year = std::stoi(out.breach_month->substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(out.breach_month->substr(5, 2)));
  const bool quarterly = db::vat_period_of(state.pool(), a.company_id) == "quarterly";
  // The period the breach falls in ends in `end`; notice in the month after it, and the
  // system lasts to the end of the following period.
  const unsigned end = quarterly ? (month + 2) / 3 * 3 : month;
  const unsigned span = quarterly ? 3 : 1;
  const auto shift = [&](unsigned m, unsigned by) {
    const int n = year * 12 + static_cast<int>(m) - 1 + static_cast<int>(by);
    return std::pair{n / 12, static_cast<unsigned>(n % 12 + 1)};
  };
  const auto [ny, nm] = shift(end, 1);
  out.notificare_deadline = fmt::format("{:04}-{:02}-20", ny, nm);
  const auto [sy, sm] = shift(end, span);
  out.cash_vat_stops_after = last_day_of(sy, sm);
  return out;
}

}  // namespace

void register_indicator_commands(CommandRegistry& registry) {
  registry.add("intrastat_status", intrastat_status);
  registry.add("cash_vat_plafon_status", cash_vat_plafon_status);
}

}  // namespace tovanel
