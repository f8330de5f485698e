#pragma once
// The command registry and the dispatcher.
//
// A command is a plain function registered once by its snake_case name. Its parameters
// are any of `const AppState&` (the managed state; the call is refused when there is
// none), `App&` (the application handle, always there) and one argument record, in any
// order; the record is a struct declared with TOVANEL_JSON_RECORD whose members are the
// command's arguments in declared order (camelCase keys). Commands without arguments
// simply omit the record. The result is void (answered as null), a util::Json, or any
// type util::encode_json accepts; a JsonText (ipc/json_text.hpp) is answered as the text it
// holds. Failures are thrown as AppError.
//
//   struct GetSettingArgs { std::string key; };
//   TOVANEL_JSON_RECORD(GetSettingArgs, key)
//   std::optional<std::string> get_setting(const AppState& state, const GetSettingArgs& args);
//
//   void register_settings_commands(CommandRegistry& registry) {
//     registry.add("get_setting", get_setting);
//   }
//
// Each domain's register_* function is called from app/catalogue.cpp. Registration checks
// the name against the manifest and the record's keys against its declared arguments, and
// throws std::logic_error on a mismatch, so a renamed argument fails every test run.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "error/app_error.hpp"
#include "ipc/json_text.hpp"
#include "ipc/manifest.hpp"
#include "state/app.hpp"
#include "util/json_record.hpp"

namespace tovanel {

// The one answer of a call: resolved or rejected, each with a JSON value (as JSON text).
// A rejection's value is an error reply object or a plain JSON string.
struct Answer {
  bool ok = false;
  std::string json;

  static Answer resolved(std::string json) { return {true, std::move(json)}; }
  static Answer rejected(std::string json) { return {false, std::move(json)}; }
  // Rejected with `text` as a plain JSON string.
  static Answer rejected_text(std::string_view text);

  util::Json value() const;  // the parsed value
};

// What the caller sends: one JSON value (normally an object) or raw bytes.
struct Payload {
  util::Json json = util::Json::object();
  std::optional<std::string> bytes;
  // Set when the caller's text could not be read (a key given twice, malformed or too
  // deeply nested text): a command that takes arguments refuses the call with its argument
  // error; one without arguments never looks.
  std::optional<util::JsonFieldError> fault;

  static Payload of(util::Json json) { return {std::move(json), std::nullopt, std::nullopt}; }
  static Payload of_bytes(std::string bytes) {
    return {util::Json::object(), std::move(bytes), std::nullopt};
  }
  // Reads the argument object from JSON text with the strict parser (util::parse_json).
  static Payload parse(std::string_view text);
};

using Responder = std::function<void(Answer)>;

// The shell's plain-text rejection of a name with no command: "Command {} not found".
Answer command_not_found(std::string_view name);

class CommandRegistry {
 public:
  // Runs the parameter reading, the body and the encoding; always answers.
  using Body = std::function<Answer(App& app, std::string_view name, const Payload& payload)>;

  struct Entry {
    const ManifestEntry* manifest;
    Body body;
  };

  template <class Fn>
  void add(std::string_view name, Fn fn);

  // The entry with a body for exactly this name, or nullptr. Allocation-free.
  const Entry* find(std::string_view name) const;
  std::vector<std::string_view> names() const;  // sorted
  std::size_t size() const { return entries_.size(); }

 private:
  void add_entry(std::string_view name, Body body, const std::vector<std::string>* keys);
  std::unordered_map<std::string_view, Entry> entries_;
};

// Runs registered bodies: synchronous commands inline on the calling thread, the others
// as tasks on its worker pool. Never fails: a known name is answered exactly once.
class Dispatcher {
 public:
  // `workers` 0 picks a size from the machine.
  explicit Dispatcher(const CommandRegistry& registry, std::size_t workers = 0);
  ~Dispatcher();  // waits for the running bodies
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False (and `respond` untouched) when no body has this name; the caller then answers
  // command_not_found. Asynchronous commands return at once and answer from a worker.
  bool dispatch(App& app, std::string_view name, Payload payload, Responder respond);

  const CommandRegistry& registry() const { return registry_; }

 private:
  struct Pool;
  const CommandRegistry& registry_;
  std::unique_ptr<Pool> pool_;
};

// ---- implementation of CommandRegistry::add ----------------------------------------------

namespace dispatch_detail {

template <class T>
using bare_t = std::remove_cvref_t<T>;

template <class F>
struct fn_traits : fn_traits<decltype(&F::operator())> {};
template <class R, class... A>
struct fn_traits<R (*)(A...)> {
  using params = std::tuple<A...>;
  using result = R;
};
template <class R, class... A>
struct fn_traits<R(A...)> : fn_traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...) const> : fn_traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct fn_traits<R (C::*)(A...)> : fn_traits<R (*)(A...)> {};

template <class T>
inline constexpr bool is_context_v =
    std::is_same_v<bare_t<T>, AppState> || std::is_same_v<bare_t<T>, App>;

[[noreturn]] void throw_state_missing(std::string_view name);
[[noreturn]] void throw_maintenance_busy();
[[noreturn]] void throw_bytes_payload(std::string_view name, const std::vector<std::string>& keys);
[[noreturn]] void throw_invalid_args(std::string_view name, const util::JsonFieldError& error);
[[noreturn]] void throw_payload_fault(std::string_view name, const util::JsonFieldError& fault,
                                      const std::vector<std::string>& keys);
Answer encode_answer(const util::Json& value);
Answer answer_failure(std::string_view name);  // inside a catch block: maps the exception

// A parameter-reading failure rejects the call with this plain text.
struct ArgsFailure {
  std::string text;
};

template <class Args>
Args read_args(std::string_view name, const Payload& payload,
               const std::vector<std::string>& keys) {
  if (payload.bytes) throw_bytes_payload(name, keys);
  if (payload.fault) throw_payload_fault(name, *payload.fault, keys);
  static const util::Json empty = util::Json::object();
  const util::Json& object = payload.json.is_object() ? payload.json : empty;
  try {
    return util::decode_json<Args>(object);
  } catch (const util::JsonFieldError& e) {
    throw_invalid_args(name, e);
  }
}

template <class Param, class Args>
decltype(auto) pick(App& app, Args& args) {
  if constexpr (std::is_same_v<bare_t<Param>, App>) {
    return (app);
  } else if constexpr (std::is_same_v<bare_t<Param>, AppState>) {
    return (*app.state());
  } else {
    return (args);
  }
}

// The argument record among the parameters, or void.
template <class... P>
struct args_of {
  using type = void;
};
template <class First, class... Rest>
struct args_of<First, Rest...> {
  using type =
      std::conditional_t<is_context_v<First>, typename args_of<Rest...>::type, bare_t<First>>;
};

template <class Fn, class R, class... P>
CommandRegistry::Body make_body(Fn fn, std::vector<std::string> keys, std::tuple<P...>*, R*) {
  using Args = typename args_of<P...>::type;
  static_assert((0 + ... + (is_context_v<P> ? 0 : 1)) <= 1, "a command takes one argument record");
  return [fn = std::move(fn), keys = std::move(keys)](App& app, std::string_view name,
                                                      const Payload& payload) mutable -> Answer {
    try {
      // Parameters are read in declared order; the first failure wins.
      std::optional<std::conditional_t<std::is_void_v<Args>, int, Args>> args;
      std::optional<MaintenanceLock::Hold> hold;
      [[maybe_unused]] auto read_one = [&]<class Param>(std::type_identity<Param>) {
        if constexpr (std::is_same_v<bare_t<Param>, AppState>) {
          if (app.state() == nullptr) throw_state_missing(name);
          auto share = app.maintenance().try_hold();
          if (!share) throw_maintenance_busy();
          hold.emplace(std::move(*share));
        } else if constexpr (!std::is_same_v<bare_t<Param>, App>) {
          args.emplace(read_args<Args>(name, payload, keys));
        }
      };
      (read_one(std::type_identity<P>{}), ...);
      if constexpr (std::is_void_v<Args>) {
        args.emplace(0);
      }
      if constexpr (std::is_void_v<R>) {
        fn(pick<P>(app, *args)...);
        return Answer::resolved("null");
      } else if constexpr (std::is_same_v<bare_t<R>, JsonText>) {
        JsonText text = fn(pick<P>(app, *args)...);
        if (text.tree) return encode_answer(*text.tree);
        return Answer::resolved(std::move(text.text));
      } else {
        return encode_answer(util::encode_json(fn(pick<P>(app, *args)...)));
      }
    } catch (const ArgsFailure& failure) {
      return Answer::rejected_text(failure.text);
    } catch (...) {
      return answer_failure(name);
    }
  };
}

// The keys a record writes, in declaration order.
template <class Args>
std::vector<std::string> record_keys() {
  std::vector<std::string> keys;
  if constexpr (!std::is_void_v<Args>) {
    util::Json sample = util::encode_json(Args{});
    for (auto it = sample.begin(); it != sample.end(); ++it) keys.push_back(it.key());
  }
  return keys;
}

}  // namespace dispatch_detail

template <class Fn>
void CommandRegistry::add(std::string_view name, Fn fn) {
  using traits = dispatch_detail::fn_traits<std::remove_pointer_t<Fn>>;
  using params = typename traits::params;
  using result = typename traits::result;
  auto keys = [] {
    return []<class... P>(std::tuple<P...>*) {
      return dispatch_detail::record_keys<typename dispatch_detail::args_of<P...>::type>();
    }(static_cast<params*>(nullptr));
  }();
  std::vector<std::string> checked = keys;
  add_entry(
      name,
      dispatch_detail::make_body(std::move(fn), std::move(keys), static_cast<params*>(nullptr),
                                 static_cast<result*>(nullptr)),
      &checked);
}

}  // namespace tovanel
