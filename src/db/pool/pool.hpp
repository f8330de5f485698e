#pragma once
// The process's one connection pool: at most five connections, handed out in order of
// request, probed before use, closed when idle or old.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "db/sqlite.hpp"

namespace tovanel::db {

struct PoolOptions {
  std::size_t max_connections = 5;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::seconds idle_timeout{600};
  std::chrono::seconds max_lifetime{1800};
  bool test_before_acquire = true;
  std::chrono::milliseconds slow_acquire_warning{2'000};
  // An acquire by a thread that holds a write transaction is always counted and logged;
  // set, it is refused (Database error), so tests catch the shape before it stalls writers.
  bool refuse_acquire_while_writing = false;
};

class Pool;
class KeptAnswers;

// A connection on loan from the pool; returned when this object ends. A transaction
// left open is rolled back first.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection& operator=(PooledConnection&&) = delete;
  PooledConnection(const PooledConnection&) = delete;
  ~PooledConnection();

  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }

 private:
  friend class Pool;
  struct Slot;
  PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn,
                   std::chrono::steady_clock::time_point created);
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> conn_;
  std::chrono::steady_clock::time_point created_;
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Opens the pool and its first connection, so a file that cannot be created or
  // opened fails here (Database error).
  static std::shared_ptr<Pool> open(const ConnectionOptions& connection, PoolOptions options = {});
  static std::shared_ptr<Pool> open(const std::filesystem::path& file, PoolOptions options = {});

  // Waits in arrival order for a connection; Database error after the acquire timeout.
  PooledConnection acquire();
  // An idle connection at once, when nobody is waiting for one; none otherwise. For a
  // holder of a connection that wants a second only if it costs no wait: waiting for it
  // could leave every holder waiting on the others.
  std::optional<PooledConnection> try_acquire_idle();
  // An idle connection taken out of the pool for good, on the same terms; its holder may give
  // it back. Opening one reads the schema first, some ten milliseconds.
  std::optional<Connection> take_idle();
  // A connection of this pool's file joins its idle ones while there is room; it is closed
  // otherwise.
  void give(Connection conn) noexcept;

  // Closes the idle connections and refuses further acquisitions.
  void close();

  std::size_t size() const;     // open connections, lent or idle
  std::size_t waiting() const;  // callers queued for a connection
  // Acquires asked for by a thread holding a write transaction, since the pool opened.
  std::size_t acquires_while_writing() const;
  const ConnectionOptions& connection_options() const { return connection_; }
  // The answers kept for this pool's file while its books stay unchanged; a pool opened
  // again on another file (a restore) starts with none.
  KeptAnswers& kept_answers();

  Pool(ConnectionOptions connection, PoolOptions options);
  ~Pool();

 private:
  friend class PooledConnection;
  struct Idle {
    std::unique_ptr<Connection> conn;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point last_used;
  };

  void release(std::unique_ptr<Connection> conn, std::chrono::steady_clock::time_point created);
  bool expired(const Idle& idle, std::chrono::steady_clock::time_point now) const;

  ConnectionOptions connection_;
  PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Idle> idle_;
  std::size_t open_count_ = 0;
  std::deque<std::uint64_t> waiters_;
  std::uint64_t next_ticket_ = 0;
  bool closed_ = false;
  std::size_t acquires_while_writing_ = 0;
  std::unique_ptr<KeptAnswers> kept_answers_;
};

// A connection held apart from the pool for a long read: one of its idle ones, or one opened
// for the read. When it ends, its read ends and it joins the pool's idle ones while there is
// room, so the next reader need not read the schema again.
class LentConnection {
 public:
  LentConnection(Connection c, Pool& pool) : conn(std::move(c)), home_(pool.weak_from_this()) {}
  LentConnection(const LentConnection&) = delete;
  LentConnection& operator=(const LentConnection&) = delete;
  ~LentConnection();

  Connection conn;
  std::optional<Transaction> snapshot;  // the read, ended before the connection goes back

 private:
  std::weak_ptr<Pool> home_;
};

// For one large write whose caller should not wait for the log to be copied back into the
// file: while this lives, commits on `conn` leave the copy; when it ends, the copy is done
// after the call's answer on a free connection of `pool`, passively, so no writer waits.
// Take it before the transaction begins.
class CheckpointAfterAnswer {
 public:
  CheckpointAfterAnswer(Pool& pool, Connection& conn);
  CheckpointAfterAnswer(const CheckpointAfterAnswer&) = delete;
  CheckpointAfterAnswer& operator=(const CheckpointAfterAnswer&) = delete;
  ~CheckpointAfterAnswer();

 private:
  std::weak_ptr<Pool> pool_;
  Connection& conn_;
  int pages_ = 0;  // the connection's own threshold, given back at the end
};

}  // namespace tovanel::db
