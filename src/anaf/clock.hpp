#pragma once
// The time source and the sleeper of every wait in the tax-authority client (retry
// back-off, Retry-After, token expiry checks), so tests can run them in virtual time.
//
// Thread safety: both implementations may be used from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tovanel::anaf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Current UTC time in whole Unix seconds.
  virtual std::int64_t now_unix() = 0;
  // Blocks the calling thread for `duration` (a zero duration returns at once).
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The system clock and a real sleep.
std::shared_ptr<Clock> system_clock();

// Virtual time: starts at `start`, moves only by advance() and sleep_for(), which returns
// at once. Every sleep is recorded.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::int64_t start = 1'800'000'000) : now_ms_(start * 1000) {}
  std::int64_t now_unix() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  void advance(std::chrono::milliseconds duration);
  void set(std::int64_t unix_seconds);
  std::vector<std::chrono::milliseconds> sleeps() const;

 private:
  mutable std::mutex mutex_;
  std::int64_t now_ms_;
  std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace tovanel::anaf
