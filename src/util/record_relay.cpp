#include "util/record_relay.hpp"

#include <cstring>
#include <stdexcept>

namespace tovanel::util {
namespace {

template <class T>
T take(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

void RecordBatch::throw_too_long() { throw std::length_error("record text too long"); }

std::string_view RecordBatch::Reader::text() {
  const auto size = take<std::uint32_t>(at_);
  const std::string_view value(at_, size);
  at_ += size;
  return value;
}

std::optional<std::string_view> RecordBatch::Reader::optional_text() {
  std::uint32_t size;
  std::memcpy(&size, at_, sizeof size);
  if (size != kAbsent) return text();
  at_ += sizeof size;
  return std::nullopt;
}

std::int64_t RecordBatch::Reader::integer() { return take<std::int64_t>(at_); }

RecordRelay::RecordRelay(std::function<void(const RecordBatch&)> write)
    : write_(std::move(write)), filling_(std::make_unique<RecordBatch>()) {
  thread_ = std::thread([this] { run(); });
}

RecordRelay::~RecordRelay() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void RecordRelay::hand_over() {
  std::unique_ptr<RecordBatch> next;
  {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_one();
  filling_ = next ? std::move(next) : std::make_unique<RecordBatch>();
}

void RecordRelay::finish() {
  if (filling_->size() != 0) hand_over();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_one();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void RecordRelay::run() {
  for (;;) {
    std::unique_ptr<RecordBatch> batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || closing_ || !full_.empty(); });
      if (stopping_ || full_.empty()) return;
      batch = std::move(full_.front());
      full_.pop_front();
    }
    try {
      write_(*batch);
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      return;
    }
    batch->clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }
}

}  // namespace tovanel::util
