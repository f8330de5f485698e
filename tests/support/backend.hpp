#pragma once
// The back end without a window: a migrated database in a temporary folder (which is also
// the application-data base), the managed state over it, and gate + dispatcher in front.
//
//   testing::Backend b;                 // every built command; logged in as admin
//   auto answer = b.call("get_setting", {{"key", "autostart"}});
//   EXPECT_TRUE(answer.ok);
//   b.login("viewer");                  // switch role; b.logout() for nobody

#include <memory>
#include <string>

#include "app/catalogue.hpp"
#include "ipc/invoke.hpp"
#include "support/migrated_db.hpp"
#include "support/test_env.hpp"

namespace tovanel::testing {

class Backend {
 public:
  explicit Backend(const CommandRegistry& registry = command_catalogue())
      : data_home_("XDG_DATA_HOME", (db.dir.path() / "xdg").string()),
        idle_("TOVANEL_IDLE_TIMEOUT_SECS", std::nullopt),
        invoker(nullptr, registry) {
    invoker.app().manage(AppState(db.pool));
    login("admin");
  }

  const AppState& state() { return *invoker.app().state(); }
  App& app() { return invoker.app(); }
  void login(const std::string& role) { set_session_user(state(), {"u1", "tester", role}); }
  void logout() { clear_session(state()); }

  Answer call(std::string_view cmd, util::Json args = util::Json::object(), CallFlags flags = {}) {
    return invoker.invoke(cmd, std::move(args), flags);
  }

  MigratedDb db;

 private:
  ScopedEnv data_home_;
  ScopedEnv idle_;

 public:
  Invoker invoker;
};

}  // namespace tovanel::testing
