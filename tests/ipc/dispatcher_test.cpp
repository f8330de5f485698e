#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "commands/settings.hpp"
#include "commands/system.hpp"
#include "ipc/invoke.hpp"
#include "support/migrated_db.hpp"
#include "util/after_answer.hpp"

namespace tovanel {
namespace {

using util::Json;

// A stand-in body under a catalogue name with optional arguments.
struct ListProductsArgs {
  std::string company_id;
  std::optional<std::string> query;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};
TOVANEL_JSON_RECORD(ListProductsArgs, company_id, query, limit, offset)

std::atomic<int> body_runs{0};
std::function<void()> body_probe;

Json list_products_echo(const ListProductsArgs& args) {
  ++body_runs;
  if (body_probe) body_probe();
  Json out = Json::object();
  out["companyId"] = args.company_id;
  out["query"] = args.query ? Json(*args.query) : Json(nullptr);
  out["limit"] = args.limit ? Json(*args.limit) : Json(nullptr);
  return out;
}

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    // The stand-in takes a real name, so the catalogue's own domains are added one by one
    // without the products domain.
    registry_.add("list_products", list_products_echo);
    register_settings_commands(registry_);
    register_system_commands(registry_);
    invoker_.emplace(nullptr, registry_);
    invoker_->app().manage(AppState(db_.pool));
    set_session_user(*invoker_->app().state(), {"u1", "ana", "admin"});
  }

  testing::MigratedDb db_;
  testing::ScopedEnv data_home_{"XDG_DATA_HOME", (db_.dir.path() / "data").string()};
  CommandRegistry registry_;
  std::optional<Invoker> invoker_;
};

TEST_F(DispatcherTest, ArgumentFailuresUseTheExactTexts) {
  struct Case {
    const char* cmd;
    Json args;
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"get_setting", Json::object(),
       "Date invalide pentru câmpul „key” al comenzii get_setting: câmpul obligatoriu lipsește"},
      {"set_setting", Json{{"key", "a"}},
       "Date invalide pentru câmpul „value” al comenzii set_setting: câmpul obligatoriu lipsește"},
      {"set_autostart", Json{{"enabled", "yes"}},
       "Date invalide pentru câmpul „enabled” al comenzii set_autostart: tip de date greșit "
       "(invalid type: string \"yes\", expected a boolean at `enabled`)"},
      {"list_products", Json{{"companyId", 7}},
       "Date invalide pentru câmpul „companyId” al comenzii list_products: tip de date greșit"},
      {"list_products", Json{{"companyId", "c1"}, {"limit", "ten"}},
       "Date invalide pentru câmpul „limit” al comenzii list_products: tip de date greșit"},
  };
  body_runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    Answer a = invoker_->invoke(c.cmd, c.args);
    ASSERT_FALSE(a.ok);
    Json v = a.value();
    ASSERT_TRUE(v.is_string()) << a.json;
    EXPECT_EQ(v.get<std::string>().rfind(c.expected_prefix, 0), 0u) << v.get<std::string>();
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(DispatcherTest, OptionalKeysMayBeAbsentOrNull) {
  Answer absent = invoker_->invoke("list_products", Json{{"companyId", "c1"}});
  ASSERT_TRUE(absent.ok) << absent.json;
  EXPECT_EQ(absent.json, R"({"companyId":"c1","query":null,"limit":null})");
  Answer null = invoker_->invoke(
      "list_products", Json{{"companyId", "c1"}, {"query", nullptr}, {"limit", 5}, {"extra", 1}});
  ASSERT_TRUE(null.ok) << null.json;
  EXPECT_EQ(null.json, R"({"companyId":"c1","query":null,"limit":5})");
}

TEST_F(DispatcherTest, UnknownNamesAreDeclinedExactly) {
  for (const char* name : {"dev_seed", "Get_setting", "get_setting ", "x", ""}) {
    Answer a = invoker_->invoke(name, Json::object());
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.value().get<std::string>(), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatcherTest, BytesPayload) {
  Answer info = invoker_->invoke("get_app_info", Payload::of_bytes("\x01\x02"));
  EXPECT_TRUE(info.ok) << info.json;
  Answer setting = invoker_->invoke("get_setting", Payload::of_bytes("abc"));
  ASSERT_FALSE(setting.ok);
  EXPECT_EQ(
      setting.value().get<std::string>(),
      "Date invalide pentru câmpul „key” al comenzii get_setting: se aștepta o valoare JSON, nu un "
      "șir de octeți");
}

// Arguments that arrive as text are read strictly: the refusal is the argument error, and
// only commands that take arguments look.
TEST_F(DispatcherTest, TextArgumentsAreReadStrictly) {
  struct Case {
    const char* cmd;
    std::string text;
    std::string expected;
  };
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  const Case cases[] = {
      {"get_setting", R"({"key":"a","key":"b"})",
       "Date invalide pentru câmpul „key” al comenzii get_setting: câmp dat de două ori (duplicate "
       "field `key`)"},
      {"list_products", R"({"companyId":"c1","query":{"a":1,"a":2}})",
       "Date invalide pentru câmpul „query” al comenzii list_products: câmp dat de două ori "
       "(duplicate field `a` at `query`)"},
      {"get_setting", R"({"key":)",
       "Date invalide pentru câmpul „key” al comenzii get_setting: valoare care nu poate fi citită "
       "(parse error"},
      {"get_setting", R"({"key":)" + deep + "}",
       "Date invalide pentru câmpul „key” al comenzii get_setting: valoare care nu poate fi citită "
       "(JSON nested too deeply)"},
  };
  body_runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Answer a = invoker_->invoke_text(c.cmd, c.text);
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.value().get<std::string>().rfind(c.expected, 0), 0u) << a.json;
  }
  EXPECT_EQ(body_runs, 0);
  EXPECT_TRUE(invoker_->invoke_text("get_app_info", R"({"a":1,"a":2})").ok);
  EXPECT_TRUE(invoker_->invoke_text("get_setting", R"({"key":"autostart"})").ok);
}

// Work a body leaves for after its answer runs once the caller holds the answer, on the
// body's thread; a fault in one piece reaches only the log and the next piece still runs.
TEST_F(DispatcherTest, WorkLeftForAfterTheAnswerRunsOnceAnswered) {
  std::atomic<bool> answered{false};
  std::promise<std::string> seen;
  body_probe = [&] {
    util::after_answer([] { throw std::runtime_error("left work failed"); });
    util::after_answer([&] { seen.set_value(answered ? "after the answer" : "before it"); });
  };
  invoker_->invoke_async("list_products", Payload::of(Json{{"companyId", "c1"}}), {},
                         [&](Answer a) {
                           EXPECT_TRUE(a.ok) << a.json;
                           answered = true;
                         });
  auto done = seen.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(done.get(), "after the answer");
  body_probe = nullptr;
  // Outside an answered call the work runs at once.
  bool ran = false;
  util::after_answer([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tovanel

namespace tovanel {
namespace {

// An exempt command reaches the dispatcher without state; its body must not run.
TEST(DispatcherNoStateTest, StateParameterIsRefusedBeforeTheBody) {
  CommandRegistry registry;
  bool ran = false;
  registry.add("auth_status", [&ran](const AppState&) { ran = true; });
  Invoker invoker(nullptr, registry);
  Answer a = invoker.invoke("auth_status");
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value(), "state not managed for field `state` on command `auth_status`");
  EXPECT_FALSE(ran);
}

// A body that throws something other than AppError is answered as a masked internal error.
TEST(DispatcherNoStateTest, ForeignExceptionsAreMasked) {
  CommandRegistry registry;
  registry.add("get_app_info", []() -> int { throw std::runtime_error("boom"); });
  Invoker invoker(nullptr, registry);
  Answer a = invoker.invoke("get_app_info");
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value()["kind"], "Shell");
  EXPECT_EQ(a.json.find("boom"), std::string::npos);
}

}  // namespace
}  // namespace tovanel
