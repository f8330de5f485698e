#pragma once
// The supervisor of the background tasks. A task is a name, a schedule and one pass of
// work; the supervisor runs each task as an endless loop on its schedule, on a worker of
// its own Asio thread pool (one worker per task: a task sleeps on its worker), and starts it again
// 60 s after a pass fails (an exception escapes it) or the loop ends by itself. A restarted task
// begins its schedule afresh. stop() cancels every task: sleeps end at once, a running pass is
// finished, nothing is restarted.
//
//   background::Supervisor supervisor(app);            // app: std::shared_ptr<App>
//   supervisor.spawn({"archive_check", Schedule::interval(std::chrono::days(30)),
//                     [](App& app) { run_archive_check(app); }});
//   ...
//   supervisor.stop();                                 // at exit; the destructor does it too
//
// All waits go through app.time(), so tests drive schedules in virtual time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "state/app.hpp"

namespace tovanel::background {

inline constexpr std::chrono::seconds kRestartDelay{60};

struct Schedule {
  enum class Kind { FixedDelay, Interval, Daily };
  Kind kind = Kind::FixedDelay;
  std::chrono::seconds period{0};  // FixedDelay, Interval
  std::uint32_t hour = 0;          // Daily
  std::uint32_t minute = 0;

  // Sleep `period`, run, sleep again: a pass's own time adds to the cycle.
  static Schedule fixed_delay(std::chrono::seconds period) {
    return {Kind::FixedDelay, period, 0, 0};
  }
  // Runs at once, then on a grid of `period` from the task's start; ticks already due are
  // run one after another, none is skipped.
  static Schedule interval(std::chrono::seconds period) { return {Kind::Interval, period, 0, 0}; }
  // At the next hour:minute:00 local time, computed afresh before every pass.
  static Schedule daily(std::uint32_t hour, std::uint32_t minute) {
    return {Kind::Daily, std::chrono::seconds(0), hour, minute};
  }
};

// One pass of a task's work. Failures it does not handle itself are thrown.
using TaskPass = std::function<void(App& app)>;

struct TaskSpec {
  std::string name;
  Schedule schedule;
  // Empty for a task whose work another subsystem has still to provide: it keeps its
  // schedule and does nothing at its times.
  TaskPass pass;
};

// One instance of a task: its schedule loop, until `stop`. Exceptions of a pass escape.
void run_task_instance(App& app, const TaskSpec& task, std::stop_token stop);

// One run of a task from its start: for a TaskSpec, run_task_instance.
using TaskInstance = std::function<void(App& app, std::stop_token stop)>;

// The supervisor loop of one task on the calling thread, until `stop`. Logs a normal end
// at WARN, a failure at ERROR with `restart_count` (1 for the first failure, never
// lowered, not raised by a normal end), the cancellation at ERROR, and waits
// kRestartDelay between instances.
void supervise(App& app, const std::string& name, const TaskInstance& instance,
               std::stop_token stop);

class Supervisor {
 public:
  // `workers` bounds the tasks that run at once; a task spawned beyond it waits for a
  // worker. The program's ten (eight tasks, the start-up reconciliation and the kept
  // documents' upkeep) fit the default.
  explicit Supervisor(std::shared_ptr<App> app, std::size_t workers = 10);
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Starts the task under supervision and returns at once. Ignored after stop().
  void spawn(TaskSpec task);
  // Runs `work` once on the runtime, unsupervised: a failure is logged, not retried.
  void spawn_once(std::string name, std::function<void(App&, std::stop_token)> work);
  // Cancels every task and waits for them to end. Idempotent.
  void stop();
  // Tasks and one-shot works started and not yet ended.
  std::size_t running() const;

 private:
  struct Runtime;
  std::shared_ptr<App> app_;
  std::stop_source stop_;
  std::unique_ptr<Runtime> runtime_;
  mutable std::mutex mutex_;
  bool stopped_ = false;
  std::size_t running_ = 0;
};

}  // namespace tovanel::background
