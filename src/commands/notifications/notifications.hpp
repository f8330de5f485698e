#pragma once
// The six commands of the notification store: list (newest first, at most 200), unread
// count, mark one or all read, delete one, delete the read ones.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_notification_commands(CommandRegistry& registry);

}  // namespace tovanel
