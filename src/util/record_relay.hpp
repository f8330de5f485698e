#pragma once
// Records read on one thread and written out on another. A long answer is built from rows
// that only one thread can step through; the relay lets a second thread write the answer
// while the first keeps reading, each record copied once into a batch between them.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tovanel::util {

// Records as runs of fields (texts, absent texts, integers), read back in the order they
// were put: the two sides agree on each record's fields.
class RecordBatch {
 public:
  void text(std::string_view value) {
    if (value.size() >= kAbsent) throw_too_long();
    char* at = room(sizeof(std::uint32_t) + value.size());
    const auto size = static_cast<std::uint32_t>(value.size());
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, value.data(), value.size());
  }
  void optional_text(const std::optional<std::string_view>& value) {
    if (value) {
      text(*value);
    } else {
      std::memcpy(room(sizeof kAbsent), &kAbsent, sizeof kAbsent);
    }
  }
  void integer(std::int64_t value) { std::memcpy(room(sizeof value), &value, sizeof value); }

  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

  class Reader {
   public:
    explicit Reader(const RecordBatch& batch) : at_(batch.bytes_.data()), end_(at_ + batch.size_) {}
    bool done() const { return at_ == end_; }
    std::string_view text();
    std::optional<std::string_view> optional_text();
    std::int64_t integer();

   private:
    const char* at_;
    const char* end_;
  };

 private:
  static constexpr std::uint32_t kAbsent = 0xffffffff;  // the length of an absent text

  // `bytes` more at the end, written by the caller; `bytes_` holds `size_` of them.
  char* room(std::size_t bytes) {
    if (bytes_.size() - size_ < bytes) bytes_.resize(std::max(bytes_.size() * 2, size_ + bytes));
    char* at = bytes_.data() + size_;
    size_ += bytes;
    return at;
  }
  [[noreturn]] static void throw_too_long();

  std::string bytes_;
  std::size_t size_ = 0;
};

// The reading thread puts each record into batch() and calls record_done(); the relay's
// own thread hands the full batches, in order, to `write`. A failure of `write` stops the
// relay and comes back to the reading thread from record_done() or finish().
class RecordRelay {
 public:
  explicit RecordRelay(std::function<void(const RecordBatch&)> write);
  // A relay not finished (the reading side failed) stops its thread; what waits is dropped.
  ~RecordRelay();
  RecordRelay(const RecordRelay&) = delete;
  RecordRelay& operator=(const RecordRelay&) = delete;

  RecordBatch& batch() { return *filling_; }
  void record_done() {
    if (filling_->size() >= kBatchBytes) hand_over();
  }
  // Hands the last batch over and waits until every batch is written.
  void finish();

 private:
  static constexpr std::size_t kBatchBytes = 256 * 1024;

  void hand_over();
  void run();

  std::function<void(const RecordBatch&)> write_;
  std::unique_ptr<RecordBatch> filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<RecordBatch>> full_;
  std::vector<std::unique_ptr<RecordBatch>> spare_;
  bool closing_ = false;  // no batch comes after those queued
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace tovanel::util
