#include "db/pool/kept_answers.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {
constexpr std::string_view kKeptAnswersTarget = "sql::kept_answers";
// Each call begins a read of its own, so it sees the last commit.
constexpr const char* kDataVersion = "PRAGMA data_version";
}  // namespace

KeptAnswers::KeptAnswers(ConnectionOptions options, std::size_t capacity)
    : options_(std::move(options)), capacity_(capacity) {
  options_.create_if_missing = false;
}

std::optional<std::int64_t> KeptAnswers::version() {
  if (closed_) return std::nullopt;
  try {
    if (!watcher_) watcher_ = std::make_unique<Connection>(Connection::open(options_));
    auto st = watcher_->cached(kDataVersion);
    if (!st.step()) return std::nullopt;
    return st.int64(0);
  } catch (const AppError& e) {
    // Opened again at the next call; meanwhile every call reads.
    watcher_.reset();
    log::warn(kKeptAnswersTarget, "the books cannot be watched", {{"err", e.what()}});
    return std::nullopt;
  }
}

std::string KeptAnswers::answer(const std::string& key, const std::function<std::string()>& read) {
  std::unique_lock lock(mutex_);
  std::optional<std::int64_t> before;
  for (;;) {
    before = version();
    if (!before) break;
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
    if (it != kept_.end()) {
      if (it->version == *before) {
        kept_.splice(kept_.begin(), kept_, it);
        ++kept_given_;
        return it->answer;
      }
      kept_.erase(it);
    }
    const auto same = [&](const Reading& r) { return r.key == key && r.version == *before; };
    if (std::none_of(reading_.begin(), reading_.end(), same)) break;
    // Its answer is kept when it ends, unless a commit landed meanwhile: then this call reads.
    read_ended_.wait(lock, [&] { return std::none_of(reading_.begin(), reading_.end(), same); });
  }
  ++reads_;
  if (!before) {
    lock.unlock();
    return read();
  }
  auto mine = reading_.insert(reading_.end(), {key, *before});
  lock.unlock();
  std::string answer;
  try {
    answer = read();
  } catch (...) {
    lock.lock();
    end_reading(mine);
    throw;
  }
  lock.lock();
  end_reading(mine);
  // A commit while it ran may or may not be in what it read: such an answer is not kept.
  if (version() != before) return answer;
  std::erase_if(kept_, [&](const Kept& k) { return k.key == key; });
  kept_.push_front({key, *before, answer});
  if (kept_.size() > capacity_) kept_.pop_back();
  return answer;
}

void KeptAnswers::end_reading(std::list<Reading>::iterator reading) {
  reading_.erase(reading);
  read_ended_.notify_all();
}

void KeptAnswers::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  watcher_.reset();
  kept_.clear();
}

std::uint64_t KeptAnswers::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

std::uint64_t KeptAnswers::kept_given() const {
  std::lock_guard lock(mutex_);
  return kept_given_;
}

}  // namespace tovanel::db
