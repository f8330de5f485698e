#pragma once
// The notification store: one global list of notices (no company, no user), read and
// managed by the interface. Storing a row shows nothing on the desktop and sends no event.
// Each call runs one statement on a pooled connection of its own; SQL failures, and a
// non-empty `data` that another row already holds, are Database errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Notification {
  std::string id;
  std::string notification_type;
  std::string title;
  std::string body;
  std::optional<std::string> data;
  bool is_read = false;
  std::optional<std::int64_t> read_at;
  bool os_notification_shown = false;
  std::int64_t created_at = 0;
};

// The newest notifications first, at most 200.
inline constexpr int kNotificationListLimit = 200;

// Stores one unread row (a new UUID v7, created_at = `now`) and answers it as read back.
// `data` is a deduplication key chosen by the raiser, unique among non-empty values.
Notification insert_notification(Pool& pool, std::string_view type, std::string_view title,
                                 std::string_view body, const std::optional<std::string>& data,
                                 std::int64_t now);

std::vector<Notification> list_notifications(Pool& pool, bool only_unread);
std::int64_t unread_notification_count(Pool& pool);
// Marks the row read at `now` (again when it already is); an unknown id changes nothing.
void mark_notification_read(Pool& pool, std::string_view id, std::int64_t now);
// Marks the unread rows read at `now`; read rows keep their time.
void mark_all_notifications_read(Pool& pool, std::int64_t now);
// False when no row has the id.
bool delete_notification(Pool& pool, std::string_view id);
// Answers how many read rows were deleted.
std::int64_t delete_read_notifications(Pool& pool);

// How many rows of the type carry this data key, read or unread.
std::int64_t count_notifications_with_data(Pool& pool, std::string_view type,
                                           std::string_view data);
// The non-null data keys of the type's unread rows.
std::vector<std::string> unread_notification_keys(Pool& pool, std::string_view type);

}  // namespace tovanel::db
