#pragma once
// The one clock of the background work: the wall clock with its local time zone, a
// monotonic clock and an interruptible sleep. The program uses the system's; tests use
// VirtualTimekeeper, whose time moves only when they or a sleeper move it, so schedules
// of days run in microseconds.
//
// Thread safety: every member may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace date {
class time_zone;
}

namespace tovanel {

class Timekeeper {
 public:
  virtual ~Timekeeper() = default;
  virtual std::chrono::system_clock::time_point now() = 0;
  virtual std::chrono::steady_clock::time_point monotonic() = 0;
  // The zone whose wall time "local" means.
  virtual const date::time_zone& zone() = 0;
  // Waits `duration` of monotonic time; false when `stop` was requested before its end.
  virtual bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) = 0;
};

// The system clocks. The zone is the one named by TZ when it names a known zone, else the
// system's, else Europe/Bucharest.
class SystemTimekeeper : public Timekeeper {
 public:
  SystemTimekeeper();
  std::chrono::system_clock::time_point now() override;
  std::chrono::steady_clock::time_point monotonic() override;
  const date::time_zone& zone() override { return *zone_; }
  bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) override;

 private:
  const date::time_zone* zone_;
};

// Time that moves only by set_now/advance and by sleeps: a sleep moves both clocks by
// its duration at once, is recorded, and then calls `on_sleep` (outside the lock).
class VirtualTimekeeper : public Timekeeper {
 public:
  explicit VirtualTimekeeper(std::chrono::system_clock::time_point start,
                             const char* zone = "Europe/Bucharest");
  std::chrono::system_clock::time_point now() override;
  std::chrono::steady_clock::time_point monotonic() override;
  const date::time_zone& zone() override { return *zone_; }
  bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) override;

  void set_now(std::chrono::system_clock::time_point when);
  void advance(std::chrono::nanoseconds by);
  std::vector<std::chrono::nanoseconds> sleeps() const;
  std::function<void(std::chrono::nanoseconds)> on_sleep;

 private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point now_;
  std::chrono::steady_clock::time_point monotonic_{};
  std::vector<std::chrono::nanoseconds> sleeps_;
  const date::time_zone* zone_;
};

// The zone Europe/Bucharest of the tz database.
const date::time_zone& bucharest_zone();

// The local calendar date of `instant` in `zone`, as YYYY-MM-DD.
std::string local_date_iso(std::chrono::system_clock::time_point instant,
                           const date::time_zone& zone);

// Seconds since local midnight of `instant` in `zone` (0..86399 on ordinary days).
std::int64_t local_seconds_of_day(std::chrono::system_clock::time_point instant,
                                  const date::time_zone& zone);

// How long to wait from `now` until the next hour:minute:00 local time. An hour from 24
// or a minute from 60 means 04:00. A wall time given twice (clocks turned back) is taken
// at its first occurrence; one that does not exist that day (clocks turned forward over
// it) counts as `now`. A target at or before `now` moves on by exactly 86,400 s (not to
// the same wall time: across a change of offset the next run is an hour off). A negative
// result gives 3,600 s.
std::chrono::nanoseconds daily_wait(std::chrono::system_clock::time_point now,
                                    const date::time_zone& zone, std::uint32_t hour,
                                    std::uint32_t minute);

// Sleeps until the next hour:minute:00 local time of the timekeeper's zone; false when
// stopped first.
bool sleep_until_daily(Timekeeper& time, std::uint32_t hour, std::uint32_t minute,
                       std::stop_token stop);

}  // namespace tovanel
