#include <gtest/gtest.h>

#include "core/log.hpp"
#include "state/app.hpp"
#include "state/app_state.hpp"

namespace tovanel {
namespace {

TEST(SessionTest, RoleTextsMapExactly) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"admin", 0},   {"contabil", 1},  {"operator", 2}, {"viewer", 3},
      {"Admin", 255}, {"viewer ", 255}, {"", 255},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(role_code_for(text), code) << text;
}

TEST(SessionTest, LoginLogoutAndSharedHandles) {
  AppState state(nullptr);
  EXPECT_FALSE(state.authenticated());
  EXPECT_EQ(state.role_code(), kRoleNone);
  EXPECT_EQ(state.last_activity(), 0);
  EXPECT_FALSE(current_session_user(state).has_value());

  AppState other = state;  // a second handle, the same session
  set_session_user(state, {"u1", "ana", "viewer"}, 1234);
  EXPECT_TRUE(other.authenticated());
  EXPECT_EQ(other.role_code(), kRoleViewer);
  EXPECT_EQ(other.last_activity(), 1234);
  EXPECT_EQ(current_session_user(other), (SessionUser{"u1", "ana", "viewer"}));

  set_session_user(other, {"u2", "dan", "contabil"}, 2000);  // replaces without a logout
  EXPECT_EQ(state.role_code(), kRoleContabil);
  EXPECT_EQ(current_session_user(state)->id, "u2");

  clear_session(other);
  EXPECT_FALSE(state.authenticated());
  EXPECT_EQ(state.role_code(), kRoleNone);
  EXPECT_EQ(state.last_activity(), 0);
  EXPECT_FALSE(current_session_user(state).has_value());
  EXPECT_EQ(&state.token_refresh_lock(), &AppState(nullptr).token_refresh_lock());
}

TEST(SessionTest, ManagedStateIsRegisteredOnce) {
  App app;
  EXPECT_EQ(app.state(), nullptr);
  AppState first(nullptr);
  EXPECT_TRUE(app.manage(first));
  EXPECT_FALSE(app.manage(AppState(nullptr)));
  EXPECT_TRUE(app.state()->same_as(first));
}

}  // namespace
}  // namespace tovanel

namespace tovanel {
namespace {

TEST(SessionTest, ConstructionIsLogged) {
  auto sink = std::make_shared<log::MemorySink>();
  log::install(log::Filter::default_filter(), {sink});
  AppState state(nullptr);
  AppState copy = state;  // a handle, not a second state
  log::install(log::Filter::default_filter(), {});
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log::Level::Info);
  EXPECT_EQ(records[0].target, "zelvoran_desktop_lib");
  EXPECT_EQ(records[0].message, "AppState initialized");
}

}  // namespace
}  // namespace tovanel
