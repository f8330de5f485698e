#pragma once
// Answers of reads that depend on nothing but the books and their arguments, kept while the
// books stay as they were when each was read: the overview's slow figures come at once when
// the window is opened again or reloaded, and are read afresh after any change.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace tovanel::db {

class KeptAnswers {
 public:
  // Watches the file of `options` on a connection of its own, which never writes: its data
  // version changes with every commit of any other connection, of this process or another.
  explicit KeptAnswers(ConnectionOptions options, std::size_t capacity = 16);

  // The answer kept under `key` when nothing was committed since it was read; otherwise
  // `read()`'s, kept when nothing was committed while it ran. What `read` throws passes
  // through and nothing is kept. Where the file cannot be watched every call reads.
  // Thread-safe. A caller of a key another is reading, with nothing committed since that read
  // began, waits for its answer rather than reading it a second time beside it.
  std::string answer(const std::string& key, const std::function<std::string()>& read);

  // Closes the watching connection, before the file is replaced or closed: from then on
  // every call reads and nothing is kept.
  void close();

  // The answers read and those given back kept, since the start.
  std::uint64_t reads() const;
  std::uint64_t kept_given() const;

 private:
  struct Kept {
    std::string key;
    std::int64_t version = 0;
    std::string answer;
  };
  // The watcher's data version, none when it cannot be read. Under mutex_.
  std::optional<std::int64_t> version();

  ConnectionOptions options_;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::unique_ptr<Connection> watcher_;
  bool closed_ = false;
  std::list<Kept> kept_;  // the most recently used first
  struct Reading {
    std::string key;
    std::int64_t version = 0;
  };
  std::list<Reading> reading_;  // the reads under way, of a known version
  std::condition_variable read_ended_;
  // Under mutex_: the read ended, and whoever waited on it goes on.
  void end_reading(std::list<Reading>::iterator reading);
  std::uint64_t reads_ = 0;
  std::uint64_t kept_given_ = 0;
};

}  // namespace tovanel::db
