#include "commands/notifications/notifications.hpp"

#include <optional>
#include <string>
#include <vector>

#include "db/notifications/notifications.hpp"
#include "error/app_error.hpp"
#include "util/json_record.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Notification, id, notification_type, title, body, data, is_read, read_at,
                    os_notification_shown, created_at)
}

namespace tovanel {
namespace {

struct ListNotificationsArgs {
  std::optional<bool> only_unread;
};
TOVANEL_JSON_RECORD(ListNotificationsArgs, only_unread)

struct NotificationIdArgs {
  std::string id;
};
TOVANEL_JSON_RECORD(NotificationIdArgs, id)

std::int64_t commands_notifications_now_seconds(App& app) {
  return std::chrono::duration_cast<std::chrono::seconds>(app.time().now().time_since_epoch())
      .count();
}

std::vector<db::Notification> list_notifications(const AppState& state,
                                                 const ListNotificationsArgs& args) {
  return db::list_notifications(state.pool(), args.only_unread.value_or(false));
}

std::int64_t unread_notification_count(const AppState& state) {
  return db::unread_notification_count(state.pool());
}

void mark_notification_read(App& app, const AppState& state, const NotificationIdArgs& args) {
  db::mark_notification_read(state.pool(), args.id, commands_notifications_now_seconds(app));
}

void mark_all_notifications_read(App& app, const AppState& state) {
  db::mark_all_notifications_read(state.pool(), commands_notifications_now_seconds(app));
}

void delete_notification(const AppState& state, const NotificationIdArgs& args) {
  if (!db::delete_notification(state.pool(), args.id)) throw AppError::not_found();
}

std::int64_t delete_all_read_notifications(const AppState& state) {
  return db::delete_read_notifications(state.pool());
}

}  // namespace

void register_notification_commands(CommandRegistry& registry) {
  registry.add("list_notifications", list_notifications);
  registry.add("unread_notification_count", unread_notification_count);
  registry.add("mark_notification_read", mark_notification_read);
  registry.add("mark_all_notifications_read", mark_all_notifications_read);
  registry.add("delete_notification", delete_notification);
  registry.add("delete_all_read_notifications", delete_all_read_notifications);
}

}  // namespace tovanel
