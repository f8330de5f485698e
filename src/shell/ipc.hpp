#pragma once
// The shell's IPC entry, shared by the window and the headless server: checks the invoke
// key of every message before anything else sees it, hands program commands to the
// program's handler (the invoke gate) and "plugin:" commands to the permission grant and
// then the plugin host. Every message is answered exactly once.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace tovanel::shell {

// An answer: resolved or rejected, with one JSON text (an object, or a bare string for
// the gate's refusals), passed to the page unchanged.
struct IpcAnswer {
  bool ok = false;
  std::string json;

  static IpcAnswer resolved(std::string json) { return {true, std::move(json)}; }
  static IpcAnswer rejected(std::string json) { return {false, std::move(json)}; }
  // Rejected with a plain JSON string.
  static IpcAnswer rejected_text(std::string_view text);
};
using IpcRespond = std::function<void(IpcAnswer)>;

struct IpcMessage {
  std::string key;
  std::string command;
  util::Json payload = util::Json::object();
  bool background_poll = false;
  // A key given twice inside the payload: the argument reading refuses the call (the payload
  // is then empty).
  std::optional<util::JsonFieldError> payload_fault{};
};

// Reads one call, {"cmd": text, "payload": any value, "poll": boolean}, with the strict
// parser (depth limit, repeated keys refused); "payload" defaults to {} and "poll" to false,
// other members are ignored. nullopt for malformed or too deeply nested text, a member of the
// wrong type or an envelope member given twice. The key is not read here: each front door
// checks it before any parsing.
std::optional<IpcMessage> read_ipc_message(std::string_view text);
// The same for a text its caller gives up: its storage becomes its largest string value (a
// file sent as base64), which is then not copied.
std::optional<IpcMessage> read_ipc_body(std::string&& text);

// Receives a checked program command, its own to keep; must answer once, on any thread.
using ProgramHandler = std::function<void(IpcMessage message, IpcRespond respond)>;
// Receives a granted plugin command with its parsed payload text.
using PluginHandler = std::function<void(const IpcMessage& message, IpcRespond respond)>;

// The page's question while the program starts: the step under way and its share done.
inline constexpr std::string_view kStartupCommand = "plugin:app|startup";

// Length of the invoke key's text.
inline constexpr std::size_t kKeyLength = 20;

// The per-process invoke key: 16 bytes from the kernel's random generator, as Z85 text
// (20 characters). Drawn once, never stored or logged.
std::string draw_invoke_key();
// Constant-time comparison, so the key cannot be guessed a character at a time.
bool key_matches(std::string_view expected, std::string_view given);

class Grant;

class IpcEntry {
 public:
  IpcEntry(std::string key, const Grant& grant, ProgramHandler program, PluginHandler plugins);

  // A refused key is answered with "invalid invoke key" and reaches no handler.
  void handle(IpcMessage message, IpcRespond respond) const;
  // The same for a call still in its text form: the key is checked first, then the text
  // is read (read_ipc_message); unreadable text is rejected with "invalid message".
  void handle_text(std::string_view key, std::string_view text, IpcRespond respond) const;
  // Checks a key alone, counting a refusal (the event stream's subscription).
  bool accepts_key(std::string_view key) const;
  // The start: from begin_startup() until end_startup() program commands are held and
  // handed on, in their order, once the start ends; kStartupCommand answers
  // {"state":"starting","step":code,"percent":0..100}, then {"state":"ready"} or
  // {"state":"failed","error":text}. It tells nothing else: no path, no table, no detail of
  // a failure beyond the text given here. Without begin_startup() the start counts as done.
  void begin_startup();
  void report_startup(std::string step, int percent);
  // An empty `failure`: the program is ready; otherwise the text the start-up page shows.
  void end_startup(std::string failure = {});
  // Counts of messages refused for their key (tests and benchmarks read it).
  std::size_t refused_keys() const;
  // Count of program commands handed to the program's handler.
  std::size_t handed_to_program() const;

 private:
  std::string key_;
  const Grant& grant_;
  ProgramHandler program_;
  PluginHandler plugins_;
  mutable std::mutex mutex_;
  mutable std::size_t refused_ = 0;
  mutable std::size_t handed_ = 0;

  enum class StartPhase { Done, Starting, Failed };
  struct Held {
    IpcMessage message;
    IpcRespond respond;
  };
  // Whether the call was kept for the end of the start.
  bool hold_while_starting(IpcMessage& message, IpcRespond& respond) const;
  void hand_to_program(IpcMessage message, IpcRespond respond) const;
  std::string startup_answer() const;
  mutable std::mutex start_mutex_;
  StartPhase phase_ = StartPhase::Done;
  std::string step_, failure_;
  int percent_ = 0;
  mutable std::vector<Held> held_;
};

// Fans events out to the open pages (the window, the headless server's event streams).
class EventHub {
 public:
  using Listener = std::function<void(const std::string& event, const std::string& payload_json)>;
  int subscribe(Listener listener);
  void unsubscribe(int id);
  void emit(std::string_view event, std::string_view payload_json);

 private:
  std::mutex mutex_;
  int next_ = 1;
  std::vector<std::pair<int, std::shared_ptr<Listener>>> listeners_;
};

}  // namespace tovanel::shell
