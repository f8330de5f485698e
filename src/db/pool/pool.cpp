#include "db/pool/pool.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/pool/kept_answers.hpp"
#include "db/pool/statistics.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"

namespace tovanel::db {
namespace {
constexpr std::string_view kPoolTargetPool = "sql::pool";
constexpr const char* kPoolPassiveCheckpoint = "PRAGMA wal_checkpoint(PASSIVE)";
constexpr const char* kPoolAutoCheckpoint = "PRAGMA wal_autocheckpoint";
using PoolClock = std::chrono::steady_clock;

// Each connection maps the whole file, and every page a query read in place stays counted in
// the program's resident memory while it is mapped: a year's export or answers over a large
// file left most of the file so, once per connection of the pool. Past this many resident
// file pages, connections let go of their mappings as they come back.
constexpr std::int64_t kMappedBytesKept = std::int64_t{256} << 20;
std::int64_t resident_file_bytes() {
  // The third figure is the resident pages shared with a file (or shared memory).
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof(text) - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  long long size = 0, resident = 0, shared = 0;
  if (std::sscanf(text, "%lld %lld %lld", &size, &resident, &shared) != 3) return 0;
  return shared * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

bool mapped_pages_past_bound() { return resident_file_bytes() > kMappedBytesKept; }

// False when the connection can no longer serve.
bool release_mapping(Connection& conn) {
  try {
    conn.release_mapped_pages();
    return true;
  } catch (const AppError&) {
    return false;
  }
}
}  // namespace

PooledConnection::PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn,
                                   PoolClock::time_point created)
    : pool_(std::move(pool)), conn_(std::move(conn)), created_(created) {}

PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : pool_(std::move(other.pool_)), conn_(std::move(other.conn_)), created_(other.created_) {}

PooledConnection::~PooledConnection() {
  if (pool_ && conn_) pool_->release(std::move(conn_), created_);
}

// The kept answers open their watching connection at their first use.
Pool::Pool(ConnectionOptions connection, PoolOptions options)
    : connection_(std::move(connection)),
      options_(options),
      kept_answers_(std::make_unique<KeptAnswers>(connection_)) {}

Pool::~Pool() {
  if (!closed_ && !idle_.empty()) refresh_statistics(*idle_.front().conn);
}

KeptAnswers& Pool::kept_answers() { return *kept_answers_; }

std::shared_ptr<Pool> Pool::open(const ConnectionOptions& connection, PoolOptions options) {
  auto pool = std::make_shared<Pool>(connection, options);
  auto first = std::make_unique<Connection>(Connection::open(connection));
  auto now = PoolClock::now();
  pool->idle_.push_back({std::move(first), now, now});
  pool->open_count_ = 1;
  return pool;
}

std::shared_ptr<Pool> Pool::open(const std::filesystem::path& file, PoolOptions options) {
  ConnectionOptions connection;
  connection.file = file;
  return open(connection, options);
}

bool Pool::expired(const Idle& idle, PoolClock::time_point now) const {
  return now - idle.created >= options_.max_lifetime ||
         now - idle.last_used >= options_.idle_timeout;
}

PooledConnection Pool::acquire() {
  auto start = PoolClock::now();
  auto deadline = start + options_.acquire_timeout;
  std::unique_lock lock(mutex_);
  if (closed_) throw AppError::database("pool closed");
  if (write_transactions_held() > 0) {
    // The other connections may all be lent to writers waiting for this thread's lock:
    // waiting here would stall them until their busy timeout.
    ++acquires_while_writing_;
    lock.unlock();
    log::warn(kPoolTargetPool, "acquire while holding a write transaction", {});
    if (options_.refuse_acquire_while_writing)
      throw AppError::database("pool refused a second connection to a holder of the write lock");
    lock.lock();
    if (closed_) throw AppError::database("pool closed");
  }
  std::uint64_t ticket = next_ticket_++;
  waiters_.push_back(ticket);

  auto leave_queue = [&] {
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), ticket));
    cv_.notify_all();
  };

  while (true) {
    bool first_in_line = waiters_.front() == ticket;
    if (first_in_line && (!idle_.empty() || open_count_ < options_.max_connections)) break;
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout &&
        !(waiters_.front() == ticket &&
          (!idle_.empty() || open_count_ < options_.max_connections))) {
      leave_queue();
      throw AppError::database("pool timed out while waiting for an open connection");
    }
    if (closed_) {
      leave_queue();
      throw AppError::database("pool closed");
    }
  }

  std::unique_ptr<Connection> conn;
  PoolClock::time_point created{};
  auto now = PoolClock::now();
  while (!idle_.empty() && !conn) {
    Idle idle = std::move(idle_.back());
    idle_.pop_back();
    if (expired(idle, now) || (options_.test_before_acquire && !idle.conn->ping())) {
      --open_count_;
      continue;  // closed when `idle` goes out of scope
    }
    conn = std::move(idle.conn);
    created = idle.created;
  }
  if (!conn) {
    ++open_count_;
    lock.unlock();
    try {
      conn = std::make_unique<Connection>(Connection::open(connection_));
    } catch (...) {
      lock.lock();
      --open_count_;
      leave_queue();
      throw;
    }
    created = PoolClock::now();
    lock.lock();
  }
  leave_queue();
  lock.unlock();

  auto waited = PoolClock::now() - start;
  if (waited > options_.slow_acquire_warning) {
    log::warn(
        kPoolTargetPool, "slow acquire",
        {{"elapsed_ms",
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())}});
  }
  return PooledConnection(shared_from_this(), std::move(conn), created);
}

std::optional<PooledConnection> Pool::try_acquire_idle() {
  std::unique_lock lock(mutex_);
  if (closed_ || !waiters_.empty()) return std::nullopt;
  const auto now = PoolClock::now();
  while (!idle_.empty()) {
    Idle idle = std::move(idle_.back());
    idle_.pop_back();
    if (expired(idle, now) || (options_.test_before_acquire && !idle.conn->ping())) {
      --open_count_;
      continue;  // closed when `idle` goes out of scope
    }
    lock.unlock();
    return PooledConnection(shared_from_this(), std::move(idle.conn), idle.created);
  }
  return std::nullopt;
}

std::optional<Connection> Pool::take_idle() {
  auto pooled = try_acquire_idle();
  if (!pooled) return std::nullopt;
  std::unique_ptr<Connection> conn = std::move(pooled->conn_);
  pooled->pool_.reset();
  {
    const std::lock_guard lock(mutex_);
    --open_count_;
    cv_.notify_all();
  }
  return std::move(*conn);
}

void Pool::give(Connection conn) noexcept {
  try {
    auto owned = std::make_unique<Connection>(std::move(conn));
    {
      const std::lock_guard lock(mutex_);
      if (closed_ || open_count_ >= options_.max_connections) return;  // closed as it goes
      ++open_count_;
    }
    release(std::move(owned), PoolClock::now());
  } catch (...) {
    // Closed instead.
  }
}

LentConnection::~LentConnection() {
  snapshot.reset();
  if (auto pool = home_.lock()) pool->give(std::move(conn));
}

void Pool::release(std::unique_ptr<Connection> conn, PoolClock::time_point created) {
  if (conn->in_transaction()) {
    try {
      conn->exec("ROLLBACK");
    } catch (const AppError&) {
      conn.reset();
    }
  }
  const bool past_bound = conn && mapped_pages_past_bound();
  if (past_bound && !release_mapping(*conn)) conn.reset();
  std::unique_lock lock(mutex_);
  auto now = PoolClock::now();
  if (!conn || closed_ || now - created >= options_.max_lifetime) {
    --open_count_;
  } else {
    idle_.push_back({std::move(conn), created, now});
  }
  // Idle connections past their time are closed as the pool is used.
  auto is_expired = [&](const Idle& i) { return expired(i, now); };
  auto before = idle_.size();
  idle_.erase(std::remove_if(idle_.begin(), idle_.end(), is_expired), idle_.end());
  open_count_ -= before - idle_.size();
  cv_.notify_all();
  if (!past_bound) return;
  // The idle connections let go of theirs too, out of the pool while they do.
  std::vector<Idle> idle;
  idle.swap(idle_);
  lock.unlock();
  for (auto& i : idle)
    if (!release_mapping(*i.conn)) i.conn.reset();
  lock.lock();
  for (auto& i : idle) {
    if (i.conn && !closed_)
      idle_.push_back(std::move(i));
    else
      --open_count_;
  }
  cv_.notify_all();
}

void Pool::close() {
  // The watcher of the kept answers is a connection too: none may stay open on a file about
  // to be replaced.
  kept_answers_->close();
  std::lock_guard lock(mutex_);
  if (!closed_ && !idle_.empty()) refresh_statistics(*idle_.front().conn);
  closed_ = true;
  open_count_ -= idle_.size();
  idle_.clear();
  cv_.notify_all();
}

std::size_t Pool::size() const {
  std::lock_guard lock(mutex_);
  return open_count_;
}

std::size_t Pool::acquires_while_writing() const {
  std::lock_guard lock(mutex_);
  return acquires_while_writing_;
}

std::size_t Pool::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

CheckpointAfterAnswer::CheckpointAfterAnswer(Pool& pool, Connection& conn)
    : pool_(pool.weak_from_this()), conn_(conn) {
  auto st = conn_.prepare(kPoolAutoCheckpoint);
  if (st.step()) pages_ = static_cast<int>(st.int64(0));
  sqlite3_wal_autocheckpoint(conn_.raw(), 0);
}

CheckpointAfterAnswer::~CheckpointAfterAnswer() {
  if (pages_ > 0) sqlite3_wal_autocheckpoint(conn_.raw(), pages_);
  try {
    // Outside an answered call the copy is made now on the connection held here: asking the
    // pool for a second one while holding this waits on every other holder doing the same.
    if (!util::answering()) {
      conn_.exec(kPoolPassiveCheckpoint);
      return;
    }
    util::after_answer([pool = pool_] {
      if (auto open = pool.lock()) open->acquire()->exec(kPoolPassiveCheckpoint);
    });
  } catch (const std::exception& e) {
    // Left undone, the copy happens at the next commit past the threshold.
    log::warn(kPoolTargetPool, "checkpoint after the answer failed", {{"err", e.what()}});
  }
}

}  // namespace tovanel::db
