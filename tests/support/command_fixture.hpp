#pragma once
// A real migrated database behind the in-process invoker (gate + dispatcher + every
// registered command), with helpers to read answers.

#include <gtest/gtest.h>

#include <string>

#include "lib/invoke.hpp"
#include "state/app_state.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::testing {

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() { invoker.app().manage(AppState(db.pool)); }

  const AppState& state() { return *invoker.app().state(); }

  util::Json call(std::string_view cmd, util::Json args = util::Json::object()) {
    Answer a = invoker.invoke(cmd, std::move(args));
    EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
    return a.value();
  }

  // The error reply of a refused call as "Kind: message"; a plain-text refusal as is.
  std::string refusal(std::string_view cmd, util::Json args = util::Json::object()) {
    Answer a = invoker.invoke(cmd, std::move(args));
    EXPECT_FALSE(a.ok) << cmd << ": " << a.json;
    const util::Json v = a.value();
    if (v.is_string()) return v.get<std::string>();
    return v.value("kind", std::string()) + ": " + v.value("message", std::string());
  }

  void login_as(std::string id, std::string name, std::string role) {
    set_session_user(state(), {std::move(id), std::move(name), std::move(role)});
  }

  MigratedDb db;
  ScopedEnv data_home{"XDG_DATA_HOME", (db.dir.path() / "data").string()};
  Invoker invoker;
};

}  // namespace tovanel::testing
