#include "state/notify.hpp"

#include <optional>
#include <string>

#include "db/settings.hpp"

namespace tovanel {
namespace {

constexpr std::string_view kQuietHoursKey = "quiet_hours";
constexpr std::string_view kPreferencePrefix = "notif_pref_";

std::optional<std::string> read_setting(const AppState& state, std::string_view key) {
  try {
    return db::get_setting_value(state.pool(), key);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool is_quiet_hour(std::int64_t local_seconds_of_day) {
  const std::int64_t hour = local_seconds_of_day / 3600;
  return hour < 7 || hour >= 22;
}

void show_os_notification(App& app, std::string_view kind, std::string_view title,
                          std::string_view body) {
  const AppState* state = app.state();
  if (state != nullptr) {
    if (read_setting(*state, kQuietHoursKey) == "1") {
      Timekeeper& time = app.time();
      if (is_quiet_hour(local_seconds_of_day(time.now(), time.zone()))) return;
    }
    auto preference = read_setting(*state, std::string(kPreferencePrefix) + std::string(kind));
    if (preference && *preference != "os") return;
  }
  try {
    app.notifier().show(title, body);
  } catch (...) {
  }
}

}  // namespace tovanel
