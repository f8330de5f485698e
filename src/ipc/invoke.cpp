#include "ipc/invoke.hpp"

#include <future>

namespace tovanel {

Invoker::Invoker(std::shared_ptr<App> app, const CommandRegistry& registry, std::size_t workers)
    : app_(app ? std::move(app) : std::make_shared<App>()), dispatcher_(registry, workers) {}

Invoker::~Invoker() = default;

void Invoker::invoke_async(std::string_view cmd, Payload payload, CallFlags flags,
                           Responder respond) {
  if (auto refusal = gate_check(*app_, cmd, flags, clock_)) {
    respond(std::move(*refusal));
    return;
  }
  // The dispatcher leaves `respond` untouched when it declines the name.
  auto shared = std::make_shared<Responder>(std::move(respond));
  if (!dispatcher_.dispatch(*app_, cmd, std::move(payload),
                            [shared](Answer answer) { (*shared)(std::move(answer)); })) {
    (*shared)(command_not_found(cmd));
  }
}

Answer Invoker::invoke(std::string_view cmd, util::Json args, CallFlags flags) {
  return invoke(cmd, Payload::of(std::move(args)), flags);
}

Answer Invoker::invoke_text(std::string_view cmd, std::string_view args_json, CallFlags flags) {
  return invoke(cmd, Payload::parse(args_json), flags);
}

Answer Invoker::invoke(std::string_view cmd, Payload payload, CallFlags flags) {
  std::promise<Answer> promise;
  auto future = promise.get_future();
  invoke_async(cmd, std::move(payload), flags,
               [&promise](Answer answer) { promise.set_value(std::move(answer)); });
  return future.get();
}

}  // namespace tovanel
