#include "state/maintenance.hpp"

namespace tovanel {

std::optional<MaintenanceLock::Hold> MaintenanceLock::try_hold() {
  std::lock_guard lock(mutex_);
  if (active_) return std::nullopt;
  ++holders_;
  return Hold(this);
}

MaintenanceLock::Hold MaintenanceLock::hold() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !active_; });
  ++holders_;
  return Hold(this);
}

std::optional<MaintenanceLock::Job> MaintenanceLock::begin(std::size_t own) {
  std::unique_lock lock(mutex_);
  if (active_) return std::nullopt;
  active_ = true;
  cv_.wait(lock, [&] { return holders_ <= own; });
  return Job(this);
}

bool MaintenanceLock::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void MaintenanceLock::leave() {
  std::lock_guard lock(mutex_);
  --holders_;
  cv_.notify_all();
}

void MaintenanceLock::end() {
  std::lock_guard lock(mutex_);
  active_ = false;
  cv_.notify_all();
}

}  // namespace tovanel
