#pragma once
// A GoogleTest fixture over the window-less back end (support/backend.hpp), starting with
// nobody logged in, with helpers that read answers.

#include <string>

#include <gtest/gtest.h>

#include "state/app_state.hpp"
#include "support/backend.hpp"

namespace tovanel::testing {

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() { backend.logout(); }

  const AppState& state() { return backend.state(); }

  util::Json call(std::string_view cmd, util::Json args = util::Json::object()) {
    Answer a = backend.call(cmd, std::move(args));
    EXPECT_TRUE(a.ok) << cmd << ": " << a.json;
    return a.value();
  }

  // The error reply of a refused call as "Kind: message"; a plain-text refusal as is.
  std::string refusal(std::string_view cmd, util::Json args = util::Json::object()) {
    Answer a = backend.call(cmd, std::move(args));
    EXPECT_FALSE(a.ok) << cmd << ": " << a.json;
    const util::Json v = a.value();
    if (v.is_string()) return v.get<std::string>();
    return v.value("kind", std::string()) + ": " + v.value("message", std::string());
  }

  void login_as(std::string id, std::string name, std::string role) {
    set_session_user(state(), {std::move(id), std::move(name), std::move(role)});
  }

  Backend backend;
  MigratedDb& db = backend.db;
};

}  // namespace tovanel::testing
