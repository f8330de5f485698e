#include "db/notifications/notifications.hpp"

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbNotificationsInsert =
    "INSERT INTO notifications (id, notification_type, title, body, data, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kDbNotificationsSelectById =
    "SELECT id, notification_type, title, body, data, is_read, read_at, os_notification_shown, "
    "created_at FROM notifications WHERE id = ?1";
constexpr const char* kDbNotificationsSelectList =
    "SELECT id, notification_type, title, body, data, is_read, read_at, os_notification_shown, "
    "created_at FROM notifications WHERE (NOT ?1 OR is_read = 0) "
    "ORDER BY created_at DESC LIMIT ?2";
constexpr const char* kCountUnread = "SELECT COUNT(*) FROM notifications WHERE is_read = 0";
constexpr const char* kMarkRead =
    "UPDATE notifications SET is_read = 1, read_at = ?2 WHERE id = ?1";
constexpr const char* kMarkAllRead =
    "UPDATE notifications SET is_read = 1, read_at = ?1 WHERE is_read = 0";
constexpr const char* kDbNotificationsDelete = "DELETE FROM notifications WHERE id = ?1";
constexpr const char* kDeleteRead = "DELETE FROM notifications WHERE is_read = 1";
constexpr const char* kCountWithData =
    "SELECT COUNT(*) FROM notifications WHERE notification_type = ?1 AND data = ?2";
constexpr const char* kUnreadKeys =
    "SELECT data FROM notifications WHERE notification_type = ?1 AND is_read = 0 "
    "AND data IS NOT NULL ORDER BY created_at";

Notification db_notifications_read_row(const Statement& st) {
  Notification n;
  n.id = text(st, 0, "id");
  n.notification_type = text(st, 1, "notification_type");
  n.title = text(st, 2, "title");
  n.body = text(st, 3, "body");
  n.data = st.optional_text(4);
  n.is_read = flag(st, 5, "is_read");
  n.read_at = st.optional_int64(6);
  n.os_notification_shown = flag(st, 7, "os_notification_shown");
  n.created_at = int64(st, 8, "created_at");
  return n;
}

}  // namespace

Notification insert_notification(Pool& pool, std::string_view type, std::string_view title,
                                 std::string_view body, const std::optional<std::string>& data,
                                 std::int64_t now) {
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  conn->prepare(kDbNotificationsInsert)
      .bind(1, id)
      .bind(2, type)
      .bind(3, title)
      .bind(4, body)
      .bind(5, data)
      .bind(6, now)
      .exec();
  auto st = conn->prepare(kDbNotificationsSelectById);
  st.bind(1, id);
  if (!st.step()) throw AppError::database("notification not found after insert");
  return db_notifications_read_row(st);
}

std::vector<Notification> list_notifications(Pool& pool, bool only_unread) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbNotificationsSelectList);
  st.bind(1, only_unread).bind(2, kNotificationListLimit);
  std::vector<Notification> out;
  while (st.step()) out.push_back(db_notifications_read_row(st));
  return out;
}

std::int64_t unread_notification_count(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCountUnread);
  st.step();
  return st.int64(0);
}

void mark_notification_read(Pool& pool, std::string_view id, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kMarkRead).bind(1, id).bind(2, now).exec();
}

void mark_all_notifications_read(Pool& pool, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kMarkAllRead).bind(1, now).exec();
}

bool delete_notification(Pool& pool, std::string_view id) {
  auto conn = pool.acquire();
  return conn->prepare(kDbNotificationsDelete).bind(1, id).exec() > 0;
}

std::int64_t delete_read_notifications(Pool& pool) {
  auto conn = pool.acquire();
  return conn->prepare(kDeleteRead).exec();
}

std::int64_t count_notifications_with_data(Pool& pool, std::string_view type,
                                           std::string_view data) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCountWithData);
  st.bind(1, type).bind(2, data);
  st.step();
  return st.int64(0);
}

std::vector<std::string> unread_notification_keys(Pool& pool, std::string_view type) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUnreadKeys);
  st.bind(1, type);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace tovanel::db
