#include "background/supervisor.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "core/log.hpp"
#include "error/app_error.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kSupervisorTarget = "zelvoran_desktop_lib::background";

std::string supervisor_describe(std::string_view task, std::exception_ptr failure) {
  std::string out = "task " + std::string(task);
  try {
    std::rethrow_exception(failure);
  } catch (const AppError& e) {
    out += ": " + e.display_text();
  } catch (const std::exception& e) {
    out += ": " + std::string(e.what());
  } catch (...) {
    out += ": non-standard exception";
  }
  return out;
}

void run_pass(App& app, const TaskSpec& task) {
  if (task.pass) {
    // A restore or a wipe pauses the passes until it is over.
    auto hold = app.maintenance().hold();
    task.pass(app);
  }
}

}  // namespace

void run_task_instance(App& app, const TaskSpec& task, std::stop_token stop) {
  Timekeeper& time = app.time();
  const Schedule& s = task.schedule;
  switch (s.kind) {
    case Schedule::Kind::FixedDelay:
      while (time.sleep_for(s.period, stop)) run_pass(app, task);
      return;
    case Schedule::Kind::Interval: {
      auto next = time.monotonic();
      while (!stop.stop_requested()) {
        auto wait = next - time.monotonic();
        if (wait > std::chrono::nanoseconds::zero() && !time.sleep_for(wait, stop)) return;
        if (stop.stop_requested()) return;
        run_pass(app, task);
        next += s.period;
      }
      return;
    }
    case Schedule::Kind::Daily:
      while (sleep_until_daily(time, s.hour, s.minute, stop)) run_pass(app, task);
      return;
  }
}

void supervise(App& app, const std::string& name, const TaskInstance& instance,
               std::stop_token stop) {
  std::uint32_t restart_count = 0;
  for (;;) {
    std::exception_ptr failure;
    try {
      instance(app, stop);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stop.stop_requested()) {
      log::error(kSupervisorTarget, "Background task supervisor: task cancelled, exiting",
                 {{"task", name}, {"error", "task " + name + " cancelled at stop"}});
      return;
    }
    if (failure) {
      if (restart_count < UINT32_MAX) ++restart_count;
      log::error(kSupervisorTarget,
                 "Background task PANICKED — respawning in 60s. Panic: " +
                     supervisor_describe(name, failure),
                 {{"task", name}, {"restart_count", std::to_string(restart_count)}});
    } else {
      log::warn(kSupervisorTarget, "Background task exited normally — respawning in 60s",
                {{"task", name}});
    }
    if (!app.time().sleep_for(kRestartDelay, stop)) {
      log::error(kSupervisorTarget, "Background task supervisor: task cancelled, exiting",
                 {{"task", name}, {"error", "task " + name + " cancelled at stop"}});
      return;
    }
  }
}

struct Supervisor::Runtime {
  explicit Runtime(std::size_t workers) : pool(workers) {}
  asio::thread_pool pool;
};

Supervisor::Supervisor(std::shared_ptr<App> app, std::size_t workers)
    : app_(std::move(app)), runtime_(std::make_unique<Runtime>(workers)) {}

Supervisor::~Supervisor() { stop(); }

void Supervisor::spawn(TaskSpec task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  ++running_;
  asio::post(runtime_->pool, [this, task = std::move(task), stop = stop_.get_token()] {
    supervise(
        *app_, task.name,
        [&task](App& app, std::stop_token stop) { run_task_instance(app, task, stop); }, stop);
    std::lock_guard lock(mutex_);
    --running_;
  });
}

void Supervisor::spawn_once(std::string name, std::function<void(App&, std::stop_token)> work) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  ++running_;
  asio::post(runtime_->pool, [this, name = std::move(name), work = std::move(work),
                              stop = stop_.get_token()] {
    try {
      work(*app_, stop);
    } catch (...) {
      log::error(kSupervisorTarget, "Background one-shot task failed",
                 {{"task", name}, {"error", supervisor_describe(name, std::current_exception())}});
    }
    std::lock_guard lock(mutex_);
    --running_;
  });
}

void Supervisor::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  stop_.request_stop();
  runtime_->pool.join();
}

std::size_t Supervisor::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace tovanel::background
