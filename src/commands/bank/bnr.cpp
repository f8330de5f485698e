#include "commands/bank/bnr.hpp"

#include <fmt/format.h>

#include "db/bank/bnr_rates.hpp"
#include "error/app_error.hpp"
#include "ipc/dispatcher.hpp"
#include "net/bnr_rates.hpp"
#include "state/app_state.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

constexpr const char* kDateFormat = "Data '{}' nu este în format YYYY-MM-DD";
constexpr const char* kYearInvalid = "Anul '{}' din data '{}' nu este valid";
constexpr const char* kBnrRateNotFound = "Cursul BNR pentru {} la {} nu a fost găsit";

std::string bnr_joined(const std::string& base, const std::string& path) {
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + path;
}

}  // namespace

double fetch_bnr_rate(const BnrRateArgs& args) {
  if (args.currency.size() == 3 && util::ascii_lower(args.currency) == "ron") return 1.0;
  // The year is the first four bytes; a character cut in two there is no date at all.
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  if (args.date.size() < 4 || (args.date.size() > 4 && continuation(args.date[4])))
    throw AppError::validation(fmt::format(kDateFormat, args.date));
  const std::string year = args.date.substr(0, 4);
  for (char c : year) {
    if (c < '0' || c > '9') throw AppError::validation(fmt::format(kYearInvalid, year, args.date));
  }

  const net::BnrSettings settings = net::bnr_settings();
  const std::string daily =
      net::fetch_bnr_xml(bnr_joined(settings.base_url, settings.daily_path), settings);
  if (auto rate = net::parse_bnr_rates_xml(daily, args.currency, args.date))
    return rate->to_double();
  const std::string archive = net::fetch_bnr_xml(
      bnr_joined(settings.base_url, settings.archive_path_prefix + year + ".xml"), settings);
  if (auto rate = net::parse_bnr_rates_xml(archive, args.currency, args.date))
    return rate->to_double();
  throw AppError::validation(
      fmt::format(kBnrRateNotFound, args.currency, util::iso_to_ro_dot_date(args.date)));
}

namespace {

// The command keeps each rate it reads, so documents of that day find it without a download.
// It always asks the bank itself: what it answers is the bank's rate of that day, never a
// kept rate of an earlier one.
double fetch_and_keep_bnr_rate(const AppState& state, const BnrRateArgs& args) {
  const double rate = fetch_bnr_rate(args);
  if (const auto exact = util::Decimal::from_double(rate))
    db::store_bnr_rate(state.pool(), args.currency, args.date, *exact);
  return rate;
}

}  // namespace

void register_bnr_commands(CommandRegistry& registry) {
  registry.add("fetch_bnr_rate", fetch_and_keep_bnr_rate);
}

}  // namespace tovanel
