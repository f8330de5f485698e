#pragma once
// Desktop notifications of the program: shown through the app's notifier unless the
// quiet hours are on ("quiet_hours" = "1" and 22:00:00 to 06:59:59 local time, by the
// app's clock) or the kind's preference ("notif_pref_" + kind) holds anything but "os"
// (no row, or a failed read, counts as "os"). Nothing is stored, nothing is reported:
// a failing read or a failing desktop is dropped.

#include <cstdint>
#include <string_view>

#include "state/app.hpp"

namespace tovanel {

// Quiet from 22:00:00 up to 06:59:59 local time.
bool is_quiet_hour(std::int64_t local_seconds_of_day);

void show_os_notification(App& app, std::string_view kind, std::string_view title,
                          std::string_view body);

}  // namespace tovanel
