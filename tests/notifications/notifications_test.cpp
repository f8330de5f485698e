// The notification store through its commands, and the desktop-notification rule.

#include "db/notifications/notifications.hpp"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "db/settings.hpp"
#include "state/notify.hpp"
#include "support/command_fixture.hpp"

namespace tovanel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class Notifications : public testing::CommandFixture {
 protected:
  Notifications() {
    login_as("u1", "ana", "admin");
    backend.app().set_time(time);
  }

  db::Notification insert(const std::string& type, std::optional<std::string> data = std::nullopt,
                          std::int64_t created_at = 1'700'000'000) {
    return db::insert_notification(*db.pool, type, "Titlu " + type, "Corp", data, created_at);
  }

  std::shared_ptr<VirtualTimekeeper> time =
      std::make_shared<VirtualTimekeeper>(sys_days(2026y / 3 / 2) + 10h);
};

TEST_F(Notifications, ListIsNewestFirstCappedAt200AndFiltersUnread) {
  for (int i = 0; i < 250; ++i) insert("general", std::nullopt, 1'700'000'000 + i);
  db.exec("UPDATE notifications SET is_read = 1 WHERE created_at < 1700000240");

  auto all = call("list_notifications", {{"onlyUnread", nullptr}});
  ASSERT_EQ(all.size(), 200u);
  EXPECT_EQ(all[0]["createdAt"], 1'700'000'249);
  EXPECT_EQ(all[199]["createdAt"], 1'700'000'050);
  EXPECT_EQ(call("list_notifications").size(), 200u);
  auto unread = call("list_notifications", {{"onlyUnread", true}});
  EXPECT_EQ(unread.size(), 10u);
  EXPECT_EQ(call("unread_notification_count"), 10);

  // Every key, in the record's order, on a fresh row.
  auto fresh = insert("SPV_MESSAGE", "spv_msg_1", 1'800'000'000);
  auto first = call("list_notifications")[0];
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "notificationType", "title", "body", "data", "isRead",
                                      "readAt", "osNotificationShown", "createdAt"}));
  EXPECT_EQ(first["id"], fresh.id);
  EXPECT_EQ(first["isRead"], false);
  EXPECT_TRUE(first["readAt"].is_null());
  EXPECT_EQ(first["osNotificationShown"], false);
}

TEST_F(Notifications, MarkingAndDeleting) {
  auto a = insert("general");
  auto b = insert("general");

  EXPECT_TRUE(call("mark_notification_read", {{"id", a.id}}).is_null());
  time->advance(100s);
  call("mark_notification_read", {{"id", a.id}});
  const std::int64_t second_mark = duration_cast<seconds>(time->now().time_since_epoch()).count();
  time->advance(100s);
  call("mark_all_notifications_read");
  EXPECT_EQ(db.scalar("SELECT read_at FROM notifications WHERE id = '" + a.id + "'"), second_mark);
  EXPECT_EQ(db.scalar("SELECT read_at FROM notifications WHERE id = '" + b.id + "'"),
            second_mark + 100);
  EXPECT_TRUE(call("mark_notification_read", {{"id", "nu-exista"}}).is_null());

  EXPECT_EQ(refusal("delete_notification", {{"id", "nu-exista"}}),
            "NotFound: Înregistrare inexistentă");
  EXPECT_TRUE(call("delete_notification", {{"id", a.id}}).is_null());
  insert("general");
  EXPECT_EQ(call("delete_all_read_notifications"), 1);
  EXPECT_EQ(call("delete_all_read_notifications"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications"), 1);
}

TEST_F(Notifications, RolesOfTheCommands) {
  auto n = insert("general");
  login_as("u2", "vio", "viewer");
  call("list_notifications");
  call("unread_notification_count");
  EXPECT_NE(refusal("mark_notification_read", {{"id", n.id}}).find("FORBIDDEN"), std::string::npos);
  login_as("u3", "op", "operator");
  call("mark_all_notifications_read");
  EXPECT_NE(refusal("delete_all_read_notifications").find("FORBIDDEN"), std::string::npos);
  login_as("u4", "con", "contabil");
  EXPECT_EQ(call("delete_all_read_notifications"), 1);
}

TEST_F(Notifications, DataIsUniqueAmongNonEmptyKeys) {
  insert("contract_expiry", "c-1");
  db.exec("UPDATE notifications SET is_read = 1");
  EXPECT_THROW(insert("contract_expiry", "c-1"), AppError);
  insert("general", std::nullopt);
  insert("general", std::nullopt);
  insert("general", std::string());
  insert("general", std::string());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM notifications"), 5);
}

class DesktopRule : public Notifications {
 protected:
  DesktopRule() { backend.app().set_notifier(notifier); }

  // Shows one "rejected" notice at the Bucharest wall time; answers whether it appeared.
  bool shown_at(int hour, int minute, int second, std::string_view kind = "rejected") {
    // 2026-06-10 is summer time: UTC+3.
    time->set_now(sys_days(2026y / 6 / 10) + hours(hour - 3) + minutes(minute) + seconds(second));
    const auto before = notifier->shown().size();
    show_os_notification(backend.app(), kind, "✗ Factură respinsă", "FACT-0001");
    return notifier->shown().size() > before;
  }

  std::shared_ptr<RecordingOsNotifier> notifier = std::make_shared<RecordingOsNotifier>();
};

TEST_F(DesktopRule, QuietHoursHideNoticesFrom22To7) {
  db::upsert_setting(*db.pool, "quiet_hours", "1");
  struct Case {
    int h, m, s;
    bool shown;
  };
  for (auto c : {Case{21, 59, 59, true}, Case{22, 0, 0, false}, Case{6, 59, 59, false},
                 Case{7, 0, 0, true}, Case{3, 0, 0, false}, Case{12, 0, 0, true}}) {
    EXPECT_EQ(shown_at(c.h, c.m, c.s), c.shown) << c.h << ":" << c.m << ":" << c.s;
  }
  // Only "1" switches the rule on.
  for (const char* off : {"true", "0", ""}) {
    db::upsert_setting(*db.pool, "quiet_hours", off);
    EXPECT_TRUE(shown_at(23, 0, 0)) << off;
  }
  ASSERT_FALSE(notifier->shown().empty());
  EXPECT_EQ(notifier->shown().back().title, "✗ Factură respinsă");
}

TEST_F(DesktopRule, APreferenceOtherThanOsSilencesItsKindOnly) {
  db::upsert_setting(*db.pool, "notif_pref_rejected", "inapp");
  EXPECT_FALSE(shown_at(12, 0, 0, "rejected"));
  EXPECT_TRUE(shown_at(12, 0, 0, "validated"));
  db::upsert_setting(*db.pool, "notif_pref_rejected", "os");
  EXPECT_TRUE(shown_at(12, 0, 0, "rejected"));
  db.exec("DELETE FROM settings WHERE key = 'notif_pref_rejected'");
  EXPECT_TRUE(shown_at(12, 0, 0, "rejected"));
  // A failing desktop is dropped.
  notifier->fail_with("no daemon");
  EXPECT_NO_THROW(show_os_notification(backend.app(), "general", "t", "b"));
}

}  // namespace
}  // namespace tovanel
