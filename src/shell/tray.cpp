#include "shell/tray.hpp"

namespace tovanel::shell {

bool WindowTray::has(std::string_view id) {
  std::lock_guard lock(mutex_);
  return set_text_ && id == id_;
}

void WindowTray::set_tooltip(std::string_view id, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (set_text_ && id == id_) set_text_(std::string(text));
}

void WindowTray::attach(std::string id, std::function<void(const std::string&)> set_text) {
  std::lock_guard lock(mutex_);
  id_ = std::move(id);
  set_text_ = std::move(set_text);
}

void WindowTray::detach() {
  std::lock_guard lock(mutex_);
  set_text_ = nullptr;
}

}  // namespace tovanel::shell
