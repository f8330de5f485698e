#include "anaf/clock.hpp"

#include <thread>

namespace tovanel::anaf {
namespace {

class SystemClock : public Clock {
 public:
  std::int64_t now_unix() override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
  }
};

}  // namespace

std::shared_ptr<Clock> system_clock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

std::int64_t ManualClock::now_unix() {
  std::lock_guard lock(mutex_);
  return now_ms_ / 1000;
}

void ManualClock::sleep_for(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  sleeps_.push_back(duration);
  now_ms_ += duration.count();
}

void ManualClock::advance(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  now_ms_ += duration.count();
}

void ManualClock::set(std::int64_t unix_seconds) {
  std::lock_guard lock(mutex_);
  now_ms_ = unix_seconds * 1000;
}

std::vector<std::chrono::milliseconds> ManualClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace tovanel::anaf
