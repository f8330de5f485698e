#include "shell/ipc.hpp"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "shell/grant.hpp"
#include "shell/shell_log.hpp"
#include "util/hash.hpp"
#include "util/z85.hpp"

namespace tovanel::shell {
namespace {

// The path or URL a plugin command acts on, for the scope test.
// Names of refused calls are logged cut to this length: the caller chooses them.
constexpr std::size_t kLoggedNameMax = 64;
constexpr int kIpcMaxDepth = 512;

// The start of a caller's name for the log; shell_log escapes what it holds.
std::string logged_name(std::string_view name) {
  if (name.size() <= kLoggedNameMax) return std::string(name);
  std::size_t end = kLoggedNameMax;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end)) + "…";
}

std::vector<std::string> targets_of(std::string_view command, const util::Json& payload) {
  std::vector<std::string> out;
  if (!payload.is_object()) return out;
  auto take = [&](const char* name) {
    auto it = payload.find(name);
    if (it == payload.end()) return;
    if (it->is_string()) out.push_back(it->get<std::string>());
    if (it->is_array()) {
      for (const auto& v : *it) {
        // a non-text path is refused
        out.push_back(v.is_string() ? v.get<std::string>() : std::string());
      }
    }
    if (!it->is_string() && !it->is_array()) out.push_back("");
  };
  if (command == "plugin:opener|open_url")
    take("url");
  else if (command == "plugin:opener|reveal_item_in_dir")
    take("paths"), take("path");
  else
    take("path");
  return out;
}

}  // namespace

namespace {

// The envelope's members once the text is a tree; nullopt for a member of the wrong type.
std::optional<IpcMessage> ipc_message_of(util::Json& body,
                                         std::optional<util::JsonFieldError> fault) {
  if (!body.is_object()) return std::nullopt;
  IpcMessage message;
  auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return std::nullopt;
  message.command = cmd->get<std::string>();
  if (auto poll = body.find("poll"); poll != body.end()) {
    if (!poll->is_boolean()) return std::nullopt;
    message.background_poll = poll->get<bool>();
  }
  if (fault) {
    message.payload_fault = std::move(fault);
  } else if (auto payload = body.find("payload"); payload != body.end()) {
    message.payload = std::move(*payload);
  }
  return message;
}

// Reads the text with the strict parser; a key repeated inside the payload is kept as the
// message's payload fault.
std::optional<util::Json> ipc_tree_of(std::string_view text,
                                      std::optional<util::JsonFieldError>& fault) {
  try {
    return util::parse_json(text);
  } catch (const util::JsonFieldError& e) {
    // A key repeated inside the payload is the command's argument error, answered once the
    // gate and the name lookup have judged the call; one in the envelope spoils the message.
    if (e.path().size() < 2 || e.path().front() != "payload") return std::nullopt;
    fault = util::JsonFieldError(e.kind(), e.detail(), {e.path().begin() + 1, e.path().end()});
    // The envelope's other members, from a reading that keeps the depth limit.
    try {
      return util::Json::parse(
          text.begin(), text.end(),
          [](int depth, util::Json::parse_event_t, util::Json&) {
            if (depth > kIpcMaxDepth) throw std::length_error("nested too deeply");
            return true;
          },
          false);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A string value at least this long that holds only printable ASCII without escapes (a
// file sent as base64) is taken out of the text before the tree parser reads it: that
// parser goes through a string one character at a time, which cost a large file's import
// most of a second. Such a string is exactly its bytes, so it is put back unread.
constexpr std::size_t kIpcLongString = 64 * 1024;

struct LongString {
  std::size_t ordinal;  // among the text's string values, keys not counted
  std::size_t offset;   // of the first character inside the quotes
  std::size_t size;
};

struct LiftedText {
  std::string rest;  // the text with each long string written as ""
  std::vector<LongString> strings;
};

bool ipc_plain_char(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

// Finds the long plain strings, walking the text as the parser's lexer would: a quote
// outside a string opens one, and inside it a backslash escapes the next character. Text
// that is not JSON is walked all the same; the parser then refuses the rest as it would
// have refused the whole.
LiftedText lift_long_strings(std::string_view text) {
  LiftedText out;
  std::size_t ordinal = 0, copied = 0, at = 0;
  while ((at = text.find('"', at)) != std::string_view::npos) {
    const std::size_t start = at + 1;
    std::size_t end = start;
    while (end < text.size() && ipc_plain_char(static_cast<unsigned char>(text[end]))) ++end;
    const bool plain = end < text.size() && text[end] == '"';
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size()) break;
    std::size_t next = end + 1;
    while (next < text.size() &&
           (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' || text[next] == '\r'))
      ++next;
    const bool key = next < text.size() && text[next] == ':';
    if (!key) {
      if (plain && end - start >= kIpcLongString) {
        out.rest.append(text.substr(copied, start - copied));
        out.strings.push_back({ordinal, start, end - start});
        copied = end;
      }
      ++ordinal;
    }
    at = end + 1;
  }
  if (!out.strings.empty()) out.rest.append(text.substr(copied));
  return out;
}

// Visits the string values of a tree in the order of its text: members in their order, as
// the strict parser refuses a repeated key.
template <class Fn>
void each_string_value(util::Json& value, std::size_t& ordinal, Fn& fn) {
  if (value.is_string()) {
    fn(value, ordinal++);
  } else if (value.is_object()) {
    for (auto& [name, member] : value.items()) each_string_value(member, ordinal, fn);
  } else if (value.is_array()) {
    for (auto& element : value) each_string_value(element, ordinal, fn);
  }
}

// Reads a text whose long strings were lifted into `out`; false when the shortened text
// does not read cleanly, and the whole text is then read as it is. `owned` is the text when
// the caller gives it up: its largest string then becomes the value without a copy.
bool read_lifted(std::string_view text, std::string* owned, const LiftedText& lifted,
                 std::optional<IpcMessage>& out) {
  std::optional<util::JsonFieldError> fault;
  auto body = ipc_tree_of(lifted.rest, fault);
  if (!body || fault) return false;
  std::size_t largest = 0;
  for (std::size_t i = 1; i < lifted.strings.size(); ++i) {
    if (lifted.strings[i].size > lifted.strings[largest].size) largest = i;
  }
  std::vector<util::Json*> slots(lifted.strings.size(), nullptr);
  std::size_t next = 0, ordinal = 0;
  auto fill = [&](util::Json& value, std::size_t at) {
    if (next < lifted.strings.size() && lifted.strings[next].ordinal == at) slots[next++] = &value;
  };
  each_string_value(*body, ordinal, fill);
  if (next != lifted.strings.size()) return false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (owned && i == largest) continue;
    *slots[i] = std::string(text.substr(lifted.strings[i].offset, lifted.strings[i].size));
  }
  if (owned) {
    const LongString& big = lifted.strings[largest];
    owned->erase(0, big.offset);
    owned->resize(big.size);
    *slots[largest] = std::move(*owned);
  }
  // The envelope is judged as it would be on the whole text: the lifted values are strings
  // either way.
  out = ipc_message_of(*body, std::nullopt);
  return true;
}

std::optional<IpcMessage> read_ipc_text(std::string_view text, std::string* owned) {
  if (text.size() >= kIpcLongString) {
    LiftedText lifted = lift_long_strings(text);
    std::optional<IpcMessage> message;
    if (!lifted.strings.empty() && read_lifted(text, owned, lifted, message)) return message;
  }
  std::optional<util::JsonFieldError> fault;
  auto body = ipc_tree_of(text, fault);
  if (!body) return std::nullopt;
  return ipc_message_of(*body, std::move(fault));
}

}  // namespace

std::optional<IpcMessage> read_ipc_message(std::string_view text) {
  return read_ipc_text(text, nullptr);
}

std::optional<IpcMessage> read_ipc_body(std::string&& text) { return read_ipc_text(text, &text); }

IpcAnswer IpcAnswer::rejected_text(std::string_view text) {
  return {false, nlohmann::json(std::string(text)).dump()};
}

std::string draw_invoke_key() {
  auto bytes = util::random_bytes(16);
  return *util::z85_encode(bytes);
}

bool key_matches(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

IpcEntry::IpcEntry(std::string key, const Grant& grant, ProgramHandler program,
                   PluginHandler plugins)
    : key_(std::move(key)),
      grant_(grant),
      program_(std::move(program)),
      plugins_(std::move(plugins)) {}

std::size_t IpcEntry::refused_keys() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

std::size_t IpcEntry::handed_to_program() const {
  std::lock_guard lock(mutex_);
  return handed_;
}

bool IpcEntry::accepts_key(std::string_view key) const {
  if (key_matches(key_, key)) return true;
  std::lock_guard lock(mutex_);
  ++refused_;
  return false;
}

void IpcEntry::begin_startup() {
  std::lock_guard lock(start_mutex_);
  phase_ = StartPhase::Starting;
  step_.clear();
  percent_ = 0;
}

void IpcEntry::report_startup(std::string step, int percent) {
  std::lock_guard lock(start_mutex_);
  step_ = std::move(step);
  percent_ = std::clamp(percent, 0, 100);
}

void IpcEntry::end_startup(std::string failure) {
  std::vector<Held> held;
  {
    std::lock_guard lock(start_mutex_);
    phase_ = failure.empty() ? StartPhase::Done : StartPhase::Failed;
    failure_ = std::move(failure);
    held.swap(held_);
  }
  for (auto& call : held) hand_to_program(std::move(call.message), std::move(call.respond));
}

bool IpcEntry::hold_while_starting(IpcMessage& message, IpcRespond& respond) const {
  std::lock_guard lock(start_mutex_);
  if (phase_ != StartPhase::Starting) return false;
  held_.push_back({std::move(message), std::move(respond)});
  return true;
}

void IpcEntry::hand_to_program(IpcMessage message, IpcRespond respond) const {
  {
    std::lock_guard lock(mutex_);
    ++handed_;
  }
  program_(std::move(message), std::move(respond));
}

std::string IpcEntry::startup_answer() const {
  std::lock_guard lock(start_mutex_);
  nlohmann::json answer;
  switch (phase_) {
    case StartPhase::Done:
      answer = {{"state", "ready"}};
      break;
    case StartPhase::Starting:
      answer = {{"state", "starting"}, {"step", step_}, {"percent", percent_}};
      break;
    case StartPhase::Failed:
      answer = {{"state", "failed"}, {"error", failure_}};
      break;
  }
  return answer.dump();
}

void IpcEntry::handle(IpcMessage message, IpcRespond respond) const {
  if (!key_matches(key_, message.key)) {
    {
      std::lock_guard lock(mutex_);
      ++refused_;
    }
    shell_log(log::Level::Warn, "IPC message refused: invalid invoke key",
              {{"command", logged_name(message.command)}});
    respond(IpcAnswer::rejected_text("invalid invoke key"));
    return;
  }
  if (!message.command.starts_with("plugin:")) {
    if (!hold_while_starting(message, respond))
      hand_to_program(std::move(message), std::move(respond));
    return;
  }
  if (message.payload_fault) {
    respond(IpcAnswer::rejected_text("invalid payload"));
    return;
  }
  const util::Json& payload = message.payload;
  if (!Grant::command_granted(message.command)) {
    shell_log(log::Level::Warn, "plugin command refused",
              {{"command", logged_name(message.command)}});
    respond(IpcAnswer::rejected_text(message.command + " not allowed"));
    return;
  }
  if (message.command == kStartupCommand) {
    respond(IpcAnswer::resolved(startup_answer()));
    return;
  }
  bool needs_target = message.command == "plugin:opener|open_url" ||
                      Grant::path_access(message.command) != PathAccess::None;
  if (needs_target) {
    auto targets = targets_of(message.command, payload);
    if (targets.empty()) {
      respond(IpcAnswer::rejected_text("missing path"));
      return;
    }
    for (const auto& target : targets) {
      GrantDecision d = grant_.decide(message.command, target);
      if (!d.allowed) {
        shell_log(log::Level::Warn, "plugin command refused by its scope",
                  {{"command", logged_name(message.command)}});
        respond(IpcAnswer::rejected_text(d.reason));
        return;
      }
    }
  }
  plugins_(message, std::move(respond));
}

void IpcEntry::handle_text(std::string_view key, std::string_view text, IpcRespond respond) const {
  if (!key_matches(key_, key)) {
    {
      std::lock_guard lock(mutex_);
      ++refused_;
    }
    // The text is not read: nothing of it reaches the log.
    shell_log(log::Level::Warn, "IPC message refused: invalid invoke key");
    respond(IpcAnswer::rejected_text("invalid invoke key"));
    return;
  }
  auto message = read_ipc_message(text);
  if (!message) {
    respond(IpcAnswer::rejected_text("invalid message"));
    return;
  }
  message->key = std::string(key);
  handle(std::move(*message), std::move(respond));
}

int EventHub::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  int id = next_++;
  listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void EventHub::unsubscribe(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void EventHub::emit(std::string_view event, std::string_view payload_json) {
  std::vector<std::shared_ptr<Listener>> copy;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) copy.push_back(l.second);
  }
  std::string e(event), p(payload_json);
  for (const auto& l : copy) (*l)(e, p);
}

}  // namespace tovanel::shell
