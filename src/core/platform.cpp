#include "core/platform.hpp"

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

}  // namespace tovanel
