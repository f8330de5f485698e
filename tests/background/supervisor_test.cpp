// The supervisor and the three schedules, in virtual time.

#include "background/supervisor.hpp"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "core/log.hpp"

namespace tovanel::background {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// An instant given as UTC calendar fields.
system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

class CapturedLog {
 public:
  CapturedLog() : sink_(std::make_shared<log::MemorySink>()) {
    log::install(log::Filter::parse("debug"), {sink_});
  }
  ~CapturedLog() { log::install(log::Filter::default_filter(), {}); }
  std::vector<log::Record> of(std::string_view target) const {
    std::vector<log::Record> out;
    for (auto& r : sink_->records())
      if (r.target == target) out.push_back(r);
    return out;
  }

 private:
  std::shared_ptr<log::MemorySink> sink_;
};

std::string field(const log::Record& r, const std::string& name) {
  for (auto& [k, v] : r.fields)
    if (k == name) return v;
  return "<none>";
}

struct VirtualApp {
  std::shared_ptr<App> app = std::make_shared<App>();
  std::shared_ptr<VirtualTimekeeper> time =
      std::make_shared<VirtualTimekeeper>(utc(2026, 3, 2, 10, 0));
  VirtualApp() { app->set_time(time); }
};

TEST(Supervisor, RestartsAfterFailuresAndReturnsWithCountsThatOnlyFailuresRaise) {
  CapturedLog log;
  VirtualApp v;
  std::stop_source stop;
  int runs = 0;
  // Fails, returns, fails, fails; the fifth instance is cancelled.
  auto instance = [&](App&, std::stop_token) {
    ++runs;
    if (runs == 2) return;
    if (runs == 5) {
      stop.request_stop();
      return;
    }
    throw std::runtime_error("boom " + std::to_string(runs));
  };
  supervise(*v.app, "generate_recurring", instance, stop.get_token());

  EXPECT_EQ(runs, 5);
  EXPECT_EQ(v.time->sleeps(), std::vector<nanoseconds>(4, 60s));
  auto records = log.of("zelvoran_desktop_lib::background");
  ASSERT_EQ(records.size(), 5u);
  std::vector<std::string> counts;
  for (size_t i : {0, 2, 3}) {
    EXPECT_EQ(records[i].level, log::Level::Error);
    EXPECT_TRUE(
        records[i].message.starts_with("Background task PANICKED — respawning in 60s. Panic: "));
    EXPECT_NE(records[i].message.find("generate_recurring"), std::string::npos);
    counts.push_back(field(records[i], "restart_count"));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_NE(records[0].message.find("boom 1"), std::string::npos);
  EXPECT_EQ(records[1].level, log::Level::Warn);
  EXPECT_EQ(records[1].message, "Background task exited normally — respawning in 60s");
  EXPECT_EQ(records[4].message, "Background task supervisor: task cancelled, exiting");
  EXPECT_EQ(field(records[4], "task"), "generate_recurring");
}

TEST(Supervisor, StopCancelsSleepingTasksAtOnceAndStartsNoMore) {
  auto app = std::make_shared<App>();  // the system clock: the sleeps are real
  std::atomic<int> passes{0};
  {
    Supervisor supervisor(app);
    supervisor.spawn({"check_contract_expiry", Schedule::daily(9, 10), [&](App&) { ++passes; }});
    supervisor.spawn(
        {"poll_submitted_invoices", Schedule::fixed_delay(900s), [&](App&) { ++passes; }});
    supervisor.spawn_once("startup_recovery",
                          [](App& a, std::stop_token stop) { a.time().sleep_for(1h, stop); });
    while (supervisor.running() < 3) std::this_thread::sleep_for(1ms);
    const auto before = steady_clock::now();
    supervisor.stop();
    EXPECT_LT(steady_clock::now() - before, 5s);
    EXPECT_EQ(supervisor.running(), 0u);
    supervisor.spawn({"archive_check", Schedule::interval(1s), [&](App&) { ++passes; }});
    EXPECT_EQ(supervisor.running(), 0u);
  }
  EXPECT_EQ(passes.load(), 0);
}

// Runs the task's schedule until it has made `count` passes; answers the virtual times of
// the passes.
std::vector<system_clock::time_point> pass_times(VirtualApp& v, Schedule schedule, int count,
                                                 nanoseconds pass_length = 0ns) {
  std::vector<system_clock::time_point> times;
  std::stop_source stop;
  TaskSpec task{"t", schedule, [&](App&) {
                  times.push_back(v.time->now());
                  v.time->advance(pass_length);
                  if (static_cast<int>(times.size()) == count) stop.request_stop();
                }};
  run_task_instance(*v.app, task, stop.get_token());
  return times;
}

TEST(Schedules, IntervalRunsAtOnceThenOnItsGridWithDueTicksInABurst) {
  VirtualApp v;
  const auto t0 = v.time->now();
  EXPECT_EQ(pass_times(v, Schedule::interval(604'800s), 3),
            (std::vector<system_clock::time_point>{t0, t0 + 604'800s, t0 + 1'209'600s}));

  // A pass that outlasts two periods: the ticks already due follow without a wait.
  VirtualApp late;
  const auto s0 = late.time->now();
  auto times = pass_times(late, Schedule::interval(100s), 4, 250s);
  EXPECT_EQ(times, (std::vector<system_clock::time_point>{s0, s0 + 250s, s0 + 500s, s0 + 750s}));
  EXPECT_TRUE(late.time->sleeps().empty());
}

TEST(Schedules, FixedDelayWaitsBeforeEveryPassAndCountsThePassLength) {
  VirtualApp v;
  const auto t0 = v.time->now();
  EXPECT_EQ(pass_times(v, Schedule::fixed_delay(900s), 2, 30s),
            (std::vector<system_clock::time_point>{t0 + 900s, t0 + 1830s}));
}

TEST(Schedules, DailyRunsAtTheLocalTimeEveryDay) {
  VirtualApp v;  // 2026-03-02 10:00 UTC is 12:00 in Bucharest
  auto times = pass_times(v, Schedule::daily(8, 0), 2);
  EXPECT_EQ(times,
            (std::vector<system_clock::time_point>{utc(2026, 3, 3, 6, 0), utc(2026, 3, 4, 6, 0)}));
}

TEST(DailyWait, LocalTimesAroundTheSetTimeAndTheClockChanges) {
  // Bucharest: EET (UTC+2) in winter, EEST (UTC+3) from 2025-03-30 04:00 to 2025-10-26 04:00.
  struct Case {
    const char* what;
    system_clock::time_point now;
    unsigned hour, minute;
    nanoseconds wait;
  };
  const Case cases[] = {
      {"one second before", utc(2025, 6, 10, 6, 9, 59), 9, 10, 1s},
      {"at the set time", utc(2025, 6, 10, 6, 10, 0), 9, 10, 24h},
      {"half a second after", utc(2025, 6, 10, 6, 10, 0) + 500ms, 9, 10, 24h - 500ms},
      {"hour 24 means 04:00", utc(2025, 6, 9, 21, 0), 24, 0, 4h},
      {"minute 60 means 04:00", utc(2025, 6, 9, 21, 0), 3, 60, 4h},
      // Computed on the day before the clocks go forward: 86,400 s on, 09:00 by the wall.
      {"spring, computed the day before", utc(2025, 3, 29, 7, 0), 8, 0, 23h},
      {"spring, inside the skipped hour", utc(2025, 3, 29, 22, 0), 3, 30, 24h},
      {"spring, after the change", utc(2025, 3, 30, 4, 0), 8, 0, 1h},
      // Computed the day before the clocks go back: one hour early, then once more at 08:00.
      {"autumn, computed the day before", utc(2025, 10, 25, 6, 0), 8, 0, 23h},
      {"autumn, the early run's next wait", utc(2025, 10, 26, 5, 0), 8, 0, 1h},
      {"autumn, repeated hour: first occurrence", utc(2025, 10, 25, 21, 0), 3, 30, 3h + 30min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(daily_wait(c.now, bucharest_zone(), c.hour, c.minute), c.wait) << c.what;
  }
}

TEST(LocalTime, DateAndSecondsOfDayFollowTheZone) {
  // 22:30 UTC on 31 December is already the next year in Bucharest.
  EXPECT_EQ(local_date_iso(utc(2025, 12, 31, 22, 30), bucharest_zone()), "2026-01-01");
  EXPECT_EQ(local_seconds_of_day(utc(2025, 12, 31, 22, 30), bucharest_zone()), 1800);
  EXPECT_EQ(local_seconds_of_day(utc(2025, 7, 1, 18, 59, 59), bucharest_zone()), 21 * 3600 + 3599);
}

}  // namespace
}  // namespace tovanel::background
