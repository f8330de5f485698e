#include "shell/ipc.hpp"

#include <nlohmann/json.hpp>

#include "shell/grant.hpp"
#include "shell/shell_log.hpp"
#include "util/hash.hpp"
#include "util/z85.hpp"

namespace tovanel::shell {
namespace {

// The path or URL a plugin command acts on, for the scope test.
std::vector<std::string> targets_of(std::string_view command, const nlohmann::json& payload) {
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

void IpcEntry::handle(const IpcMessage& message, IpcRespond respond) const {
  if (!key_matches(key_, message.key)) {
    {
      std::lock_guard lock(mutex_);
      ++refused_;
    }
    shell_log(log::Level::Warn, "IPC message refused: invalid invoke key",
              {{"command", message.command}});
    respond(IpcAnswer::rejected_text("invalid invoke key"));
    return;
  }
  if (!message.command.starts_with("plugin:")) {
    {
      std::lock_guard lock(mutex_);
      ++handed_;
    }
    program_(message, std::move(respond));
    return;
  }
  nlohmann::json payload = nlohmann::json::parse(message.payload_json, nullptr, false);
  if (payload.is_discarded()) {
    respond(IpcAnswer::rejected_text("invalid payload"));
    return;
  }
  if (!Grant::command_granted(message.command)) {
    shell_log(log::Level::Warn, "plugin command refused", {{"command", message.command}});
    respond(IpcAnswer::rejected_text(message.command + " not allowed"));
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
                  {{"command", message.command}});
        respond(IpcAnswer::rejected_text(d.reason));
        return;
      }
    }
  }
  plugins_(message, std::move(respond));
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
