#pragma once
// The in-process front door: gate + dispatcher for one call of {cmd, args}. The shell's
// IPC entry hands every program command to an Invoker; tests and automation use it to
// drive the back end without a window.
//
//   tovanel::testing::MigratedDb db;                    // tests/support/migrated_db.hpp
//   tovanel::Invoker invoker(nullptr, tovanel::command_catalogue());  // app/catalogue.hpp
//   invoker.app().manage(tovanel::AppState(db.pool));
//   tovanel::set_session_user(*invoker.app().state(), {"u1", "ana", "admin"});
//   tovanel::Answer a = invoker.invoke("get_setting", {{"key", "autostart"}});
//   ASSERT_TRUE(a.ok);                                   // a.value() is the parsed JSON
//
// A test of one module may build its own CommandRegistry (register_x_commands(registry))
// and pass it in.

#include <memory>
#include <string_view>

#include "ipc/dispatcher.hpp"
#include "ipc/gate.hpp"
#include "state/app.hpp"

namespace tovanel {

class Invoker {
 public:
  // A null `app` is a fresh App without state; `registry` must outlive the Invoker.
  Invoker(std::shared_ptr<App> app, const CommandRegistry& registry, std::size_t workers = 0);
  ~Invoker();

  App& app() { return *app_; }
  const std::shared_ptr<App>& app_handle() { return app_; }
  // The gate's clock (tests move time with it); the system clock by default.
  void set_clock(Clock clock) { clock_ = std::move(clock); }

  // Answers exactly once through `respond`: a gate refusal and the unknown-name rejection
  // at once on this thread, synchronous commands inline, the others from a worker.
  void invoke_async(std::string_view cmd, Payload payload, CallFlags flags, Responder respond);

  // The same, waiting for the answer.
  Answer invoke(std::string_view cmd, util::Json args = util::Json::object(), CallFlags flags = {});
  Answer invoke(std::string_view cmd, Payload payload, CallFlags flags = {});
  // The arguments as JSON text, read with the strict parser (Payload::parse).
  Answer invoke_text(std::string_view cmd, std::string_view args_json, CallFlags flags = {});

 private:
  std::shared_ptr<App> app_;
  Clock clock_;
  Dispatcher dispatcher_;
};

}  // namespace tovanel
