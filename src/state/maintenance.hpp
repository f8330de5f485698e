#pragma once
// The one lock that a restore or a wipe takes over the whole program. Commands that need
// the database hold a share of it while they run and are answered busy while maintenance
// is on; background passes wait for it to end. The maintenance itself begins from inside
// a command, so it waits for every other holder to leave, not for its own share.
//
//   auto hold = app.maintenance().try_hold();   // a command: empty while maintenance runs
//   auto pass = app.maintenance().hold();       // a background pass: waits
//   auto job = app.maintenance().begin();       // restore/wipe, from inside its command
//   if (!job) throw AppError::conflict(...);    // another maintenance runs

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace tovanel {

class MaintenanceLock {
 public:
  class Hold {
   public:
    explicit Hold(MaintenanceLock* lock) : lock_(lock) {}
    Hold(Hold&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (lock_) lock_->leave();
    }

   private:
    MaintenanceLock* lock_;
  };

  class Job {
   public:
    explicit Job(MaintenanceLock* lock) : lock_(lock) {}
    Job(Job&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Job& operator=(Job&&) = delete;
    ~Job() {
      if (lock_) lock_->end();
    }

   private:
    MaintenanceLock* lock_;
  };

  // A share for a command; none while maintenance is on.
  std::optional<Hold> try_hold();
  // A share for a background pass: waits while maintenance is on.
  Hold hold();
  // Starts maintenance and waits until the holders other than the calling command have
  // left; none when maintenance already runs. `own` is the number of shares the caller
  // itself holds (1 from inside a command).
  std::optional<Job> begin(std::size_t own = 1);
  bool active() const;

 private:
  void leave();
  void end();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t holders_ = 0;
  bool active_ = false;
};

}  // namespace tovanel
