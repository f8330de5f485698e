#include "db/pool/kept_answers.hpp"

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
  std::optional<std::int64_t> before;
  {
    std::lock_guard lock(mutex_);
    before = version();
    if (before) {
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->key != key) continue;
        if (it->version != *before) {
          kept_.erase(it);
          break;
        }
        kept_.splice(kept_.begin(), kept_, it);
        ++kept_given_;
        return it->answer;
      }
    }
    ++reads_;
  }
  std::string answer = read();
  if (!before) return answer;
  std::lock_guard lock(mutex_);
  // A commit while it ran may or may not be in what it read: such an answer is not kept.
  if (version() != before) return answer;
  std::erase_if(kept_, [&](const Kept& k) { return k.key == key; });
  kept_.push_front({key, *before, answer});
  if (kept_.size() > capacity_) kept_.pop_back();
  return answer;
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
