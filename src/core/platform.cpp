#include "core/platform.hpp"

#include <algorithm>

#include "error/app_error.hpp"

namespace tovanel {

void MemoryEventSink::emit(std::string_view event, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), std::string(payload_json)});
}

std::vector<MemoryEventSink::Event> MemoryEventSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool MemoryAutostart::is_enabled() {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void MemoryAutostart::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) throw AppError::other(failure_);
  enabled_ = enabled;
}

void MemoryAutostart::fail_with(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

void RecordingOpener::open_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) throw AppError::other(failure_);
  opened_.push_back(path);
}

std::vector<std::filesystem::path> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingOpener::open_url(const std::string& url) {
  std::function<void(const std::string&)> browser;
  {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) throw AppError::other(failure_);
    urls_.push_back(url);
    browser = browser_;
  }
  if (browser) browser(url);
}

std::vector<std::string> RecordingOpener::opened_urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

void RecordingOpener::on_url(std::function<void(const std::string&)> browser) {
  std::lock_guard lock(mutex_);
  browser_ = std::move(browser);
}

void RecordingOpener::fail_with(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

void RecordingOsNotifier::show(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) throw AppError::other(failure_);
  shown_.push_back({std::string(title), std::string(body)});
}

std::vector<RecordingOsNotifier::Shown> RecordingOsNotifier::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void RecordingOsNotifier::fail_with(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

bool RecordingTrayIcons::has(std::string_view id) {
  std::lock_guard lock(mutex_);
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void RecordingTrayIcons::set_tooltip(std::string_view id, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) throw AppError::other(failure_);
  tooltips_.push_back({std::string(id), std::string(text)});
}

std::vector<RecordingTrayIcons::Tooltip> RecordingTrayIcons::tooltips() const {
  std::lock_guard lock(mutex_);
  return tooltips_;
}

void RecordingTrayIcons::fail_with(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

void MemoryCredentialStore::check_failure() const {
  if (!failure_.empty()) throw AppError::other(failure_);
}

std::optional<std::string> MemoryCredentialStore::get(const std::string& service,
                                                      const std::string& account) {
  std::lock_guard lock(mutex_);
  check_failure();
  auto it = secrets_.find({service, account});
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentialStore::set(const std::string& service, const std::string& account,
                                const std::string& secret) {
  std::lock_guard lock(mutex_);
  check_failure();
  if (!set_failure_.empty() && account.rfind(set_prefix_, 0) == 0)
    throw AppError::other(set_failure_);
  secrets_[{service, account}] = secret;
}

bool MemoryCredentialStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex_);
  check_failure();
  return secrets_.erase({service, account}) > 0;
}

void MemoryCredentialStore::fail_with(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

void MemoryCredentialStore::fail_set_with(std::string account_prefix, std::string text) {
  std::lock_guard lock(mutex_);
  set_prefix_ = std::move(account_prefix);
  set_failure_ = std::move(text);
}

std::map<std::pair<std::string, std::string>, std::string> MemoryCredentialStore::entries() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

}  // namespace tovanel
