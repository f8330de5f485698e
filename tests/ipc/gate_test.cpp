#include "ipc/gate.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/test_env.hpp"

namespace tovanel {
namespace {

constexpr std::int64_t kLogin = 1'700'000'000;
const std::string kPass = "pass";
const std::string kExpired =
    R"("{\"kind\":\"SessionExpired\",\"message\":\"Sesiunea a expirat din cauza inactivității. Vă rugăm să vă autentificați din nou.\"}")";

// A state with an adjustable clock; the pool is never touched by the gate.
struct GateFixture {
  App app;
  std::int64_t now = kLogin;
  int clock_reads = 0;
  Clock clock = [this] {
    ++clock_reads;
    return now;
  };

  GateFixture() { app.manage(AppState(nullptr)); }
  const AppState& state() { return *app.state(); }
  void login(const std::string& role) { set_session_user(state(), {"u1", "ana", role}, kLogin); }
  std::string call(std::string_view cmd, CallFlags flags = {}) {
    auto refusal = gate_check(app, cmd, flags, clock);
    return refusal ? refusal->json : kPass;
  }
};

TEST(GateTest, RoleMatrix) {
  const char* F = "\"FORBIDDEN\"";
  const char* U = "\"UNAUTHORIZED\"";
  const std::string P = kPass;
  struct Row {
    const char* command;
    std::string admin, contabil, operator_, viewer, unknown_role, nobody;
  };
  const Row rows[] = {
      {"auth_status", P, P, P, P, P, P},             // exempt
      {"get_app_info", P, P, P, P, P, P},            // exempt
      {"list_users", P, F, F, F, F, U},              // admin only
      {"create_user", P, F, F, F, F, U},             // admin only
      {"delete_invoice", P, P, F, F, F, U},          // operator denied
      {"set_setting", P, P, F, F, F, U},             // operator denied
      {"compute_fx_revaluation", P, P, F, F, F, U},  // denied despite its read-only prefix
      {"export_backup", P, P, F, F, F, U},           // denied despite its read-only prefix
      {"dev_seed", P, P, F, F, F, U},                // denied, not a command
      {"get_invoice", P, P, P, P, P, U},             // read-only prefix
      {"load_x_thing", P, P, P, P, P, U},            // read-only prefix, unknown name
      {"trial_balance", P, P, P, P, P, U},           // read-only command
      {"open_archive_folder", P, P, P, P, P, U},     // read-only command
      {"create_invoice_draft", P, P, P, F, F, U},    // ordinary write
      {"manual_sync", P, P, P, F, F, U},             // ordinary write
      {"something_unknown", P, P, P, F, F, U},       // unknown name, no prefix
      {"Get_invoice", P, P, P, F, F, U},             // prefixes are case-sensitive
  };
  for (const auto& row : rows) {
    const std::pair<const char*, const std::string*> sessions[] = {
        {"admin", &row.admin},   {"contabil", &row.contabil},  {"operator", &row.operator_},
        {"viewer", &row.viewer}, {"Admin", &row.unknown_role}, {nullptr, &row.nobody},
    };
    for (const auto& [role, expected] : sessions) {
      SCOPED_TRACE(std::string(row.command) + " as " + (role ? role : "nobody"));
      GateFixture f;
      if (role) f.login(role);
      EXPECT_EQ(f.call(row.command), *expected);
    }
  }
}

TEST(GateTest, WithoutStateOnlyExemptCommandsPass) {
  App app;
  for (const char* cmd : {"auth_status", "auth_login", "get_app_info"}) {
    EXPECT_FALSE(gate_check(app, cmd).has_value()) << cmd;
  }
  for (const char* cmd : {"list_invoices", "get_db_path", "x"}) {
    auto refusal = gate_check(app, cmd);
    ASSERT_TRUE(refusal.has_value()) << cmd;
    EXPECT_FALSE(refusal->ok);
    EXPECT_EQ(refusal->json, "\"SERVICE_UNAVAILABLE\"");
  }
}

TEST(GateTest, IdleLimitFromTheEnvironment) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::optional<std::string> value;
    std::int64_t limit;
  };
  const Case cases[] = {
      {std::nullopt, 900},
      {"60", 60},
      {"+60", 60},
      {" 60", 900},
      {"60 ", 900},
      {"", 900},
      {"0", 900},
      {"-60", 900},
      {"abc", 900},
      {"6o", 900},
      {"+", 900},
      {std::to_string(kMax), kMax},
      {"9223372036854775808", 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "unset");
    testing::ScopedEnv env(kIdleTimeoutEnvVar, c.value);
    EXPECT_EQ(idle_limit_from_env(), c.limit);

    GateFixture f;
    f.login("admin");
    // A gap equal to the limit passes (a far gap stands in for the largest limit).
    const std::int64_t gap = c.limit == kMax ? std::int64_t{1} << 40 : c.limit;
    f.now = kLogin + gap;
    EXPECT_EQ(f.call("list_invoices"), kPass);
    EXPECT_EQ(f.state().last_activity(), f.now);
    if (c.limit == kMax) continue;
    // One second more expires the session.
    f.now += c.limit + 1;
    EXPECT_EQ(f.call("list_invoices"), kExpired);
    EXPECT_FALSE(f.state().authenticated());
    EXPECT_EQ(f.state().role_code(), kRoleNone);
    EXPECT_EQ(f.state().last_activity(), 0);
    EXPECT_EQ(current_session_user(f.state())->username, "ana");  // kept until logout
    EXPECT_EQ(f.call("list_invoices"), "\"UNAUTHORIZED\"");       // no second expiry
  }
}

TEST(GateTest, SessionTimerCases) {
  testing::ScopedEnv env(kIdleTimeoutEnvVar, "60");
  {
    SCOPED_TRACE("a refused call still renews");
    GateFixture f;
    f.login("viewer");
    f.now = kLogin + 50;
    EXPECT_EQ(f.call("create_invoice_draft"), "\"FORBIDDEN\"");
    EXPECT_EQ(f.state().last_activity(), kLogin + 50);
    f.now = kLogin + 100;  // 50 s after the refused call
    EXPECT_EQ(f.call("get_invoice"), kPass);
  }
  {
    SCOPED_TRACE("exempt calls neither check nor renew");
    GateFixture f;
    f.login("admin");
    f.now = kLogin + 10'000;
    EXPECT_EQ(f.call("auth_status"), kPass);
    EXPECT_TRUE(f.state().authenticated());
    EXPECT_EQ(f.state().last_activity(), kLogin);
    EXPECT_EQ(f.clock_reads, 0);
    EXPECT_EQ(f.call("get_invoice"), kExpired);
  }
  {
    SCOPED_TRACE("background polls check but do not renew");
    GateFixture f;
    f.login("admin");
    f.now = kLogin + 59;
    EXPECT_EQ(f.call("unread_notification_count", {.background_poll = true}), kPass);
    EXPECT_EQ(f.state().last_activity(), kLogin);
    f.now = kLogin + 61;
    EXPECT_EQ(f.call("unread_notification_count", {.background_poll = true}), kExpired);
  }
  {
    SCOPED_TRACE("last_activity 0 never expires and is set to now");
    GateFixture f;
    set_session_user(f.state(), {"u1", "ana", "admin"}, 0);
    f.now = kLogin;
    EXPECT_EQ(f.call("list_invoices"), kPass);
    EXPECT_EQ(f.state().last_activity(), kLogin);
  }
  {
    SCOPED_TRACE("a clock set back never expires");
    GateFixture f;
    f.login("admin");
    f.now = kLogin - 5000;
    EXPECT_EQ(f.call("list_invoices"), kPass);
    EXPECT_EQ(f.state().last_activity(), kLogin - 5000);
  }
  {
    SCOPED_TRACE("nobody logged in: no clock read, no renewal");
    GateFixture f;
    EXPECT_EQ(f.call("list_invoices"), "\"UNAUTHORIZED\"");
    EXPECT_EQ(f.clock_reads, 0);
    EXPECT_EQ(f.state().last_activity(), 0);
  }
}

}  // namespace
}  // namespace tovanel
