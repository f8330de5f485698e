#include "core/clock.hpp"

#include <condition_variable>
#include <cstdlib>

#include <date/tz.h>

namespace tovanel {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

const date::time_zone* try_zone(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  if (*name == ':') ++name;
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

const date::time_zone* system_zone() {
  if (const auto* z = try_zone(std::getenv("TZ"))) return z;
  try {
    return date::current_zone();
  } catch (const std::exception&) {
    return &bucharest_zone();
  }
}

}  // namespace

const date::time_zone& bucharest_zone() {
  static const date::time_zone* zone = date::locate_zone("Europe/Bucharest");
  return *zone;
}

SystemTimekeeper::SystemTimekeeper() : zone_(system_zone()) {}

std::chrono::system_clock::time_point SystemTimekeeper::now() {
  return std::chrono::system_clock::now();
}

std::chrono::steady_clock::time_point SystemTimekeeper::monotonic() {
  return std::chrono::steady_clock::now();
}

bool SystemTimekeeper::sleep_for(nanoseconds duration, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // Only a stop wakes it early; spurious wakes re-wait for the rest of the time.
  cv.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

VirtualTimekeeper::VirtualTimekeeper(std::chrono::system_clock::time_point start, const char* zone)
    : now_(start), zone_(date::locate_zone(zone)) {}

std::chrono::system_clock::time_point VirtualTimekeeper::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::steady_clock::time_point VirtualTimekeeper::monotonic() {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

bool VirtualTimekeeper::sleep_for(nanoseconds duration, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    if (duration > nanoseconds::zero()) {
      now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
      monotonic_ += duration;
    }
  }
  if (on_sleep) on_sleep(duration);
  return !stop.stop_requested();
}

void VirtualTimekeeper::set_now(std::chrono::system_clock::time_point when) {
  std::lock_guard lock(mutex_);
  now_ = when;
}

void VirtualTimekeeper::advance(nanoseconds by) {
  std::lock_guard lock(mutex_);
  now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
  monotonic_ += by;
}

std::vector<nanoseconds> VirtualTimekeeper::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

std::string local_date_iso(std::chrono::system_clock::time_point instant,
                           const date::time_zone& zone) {
  auto local = zone.to_local(std::chrono::time_point_cast<seconds>(instant));
  date::year_month_day ymd{date::floor<date::days>(local)};
  return date::format("%Y-%m-%d", ymd);
}

std::int64_t local_seconds_of_day(std::chrono::system_clock::time_point instant,
                                  const date::time_zone& zone) {
  auto local = zone.to_local(std::chrono::time_point_cast<seconds>(instant));
  return (local - date::floor<date::days>(local)).count();
}

nanoseconds daily_wait(std::chrono::system_clock::time_point now, const date::time_zone& zone,
                       std::uint32_t hour, std::uint32_t minute) {
  const auto now_ns = std::chrono::time_point_cast<nanoseconds>(now);
  const auto local_now = zone.to_local(now_ns);
  const auto today = date::floor<date::days>(local_now);
  const seconds time_of_day = hour < 24 && minute < 60
                                  ? std::chrono::hours(hour) + std::chrono::minutes(minute)
                                  : std::chrono::hours(4);
  const date::local_seconds wall = date::local_seconds(today) + time_of_day;

  date::sys_time<nanoseconds> target = now_ns;
  const date::local_info info = zone.get_info(wall);
  if (info.result == date::local_info::unique) {
    target = date::sys_seconds(wall.time_since_epoch() - info.first.offset);
  } else if (info.result == date::local_info::ambiguous) {
    target = date::sys_seconds(wall.time_since_epoch() - info.first.offset);
  }
  if (target <= now_ns) target += seconds(86'400);
  nanoseconds wait = target - now_ns;
  if (wait < nanoseconds::zero()) wait = std::chrono::hours(1);
  return wait;
}

bool sleep_until_daily(Timekeeper& time, std::uint32_t hour, std::uint32_t minute,
                       std::stop_token stop) {
  return time.sleep_for(daily_wait(time.now(), time.zone(), hour, minute), std::move(stop));
}

}  // namespace tovanel
