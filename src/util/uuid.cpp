#include "util/uuid.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "util/hash.hpp"

namespace tovanel::util {
namespace {

// Written in place: one id per stored row, and the pieces joined by concatenation cost a
// large import several allocations a row.
std::string format_uuid(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kUuidDigits[] = "0123456789abcdef";
  std::string out(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    out[at++] = kUuidDigits[bytes[i] >> 4];
    out[at++] = kUuidDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::uint64_t system_unix_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The kernel's random bytes fetched a few kilobytes at a time: one system call per id made
// writing a year of ledger lines spend a noticeable share of its time in getrandom.
void fill_random_buffered(std::span<std::uint8_t> out) {
  thread_local std::array<std::uint8_t, 4096> buffer;
  thread_local std::size_t used = buffer.size();
  for (std::size_t done = 0; done < out.size();) {
    if (used == buffer.size()) {
      fill_random(buffer);
      used = 0;
    }
    const std::size_t n = std::min(out.size() - done, buffer.size() - used);
    std::memcpy(out.data() + done, buffer.data() + used, n);
    used += n;
    done += n;
  }
}

}  // namespace

std::string uuid_v7_from(std::uint64_t unix_ms, std::span<const std::uint8_t, 10> random) {
  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(unix_ms >> (8 * (5 - i)));
  b[6] = static_cast<std::uint8_t>(0x70 | (random[0] & 0x0F));
  b[7] = random[1];
  b[8] = static_cast<std::uint8_t>(0x80 | (random[2] & 0x3F));
  for (int i = 3; i < 10; ++i) b[6 + i] = random[i];
  return format_uuid(b);
}

std::string uuid_v4() {
  std::array<std::uint8_t, 16> b{};
  fill_random(b);
  b[6] = static_cast<std::uint8_t>(0x40 | (b[6] & 0x0F));
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3F));
  return format_uuid(b);
}

UuidV7Generator::UuidV7Generator() : UuidV7Generator(system_unix_ms, fill_random_buffered) {}

UuidV7Generator::UuidV7Generator(Clock clock, Random random)
    : clock_(std::move(clock)), random_(std::move(random)) {}

std::string UuidV7Generator::next() {
  std::array<std::uint8_t, 10> r{};
  random_(r);
  std::lock_guard lock(mutex_);
  std::uint64_t now = clock_() & 0xFFFFFFFFFFFFull;
  if (!started_ || now > last_ms_) {
    started_ = true;
    last_ms_ = now;
    counter_ = static_cast<std::uint16_t>(((r[0] & 0x07) << 8) | r[1]);
  } else if (counter_ < 0x0FFF) {
    ++counter_;
  } else {
    // Counter exhausted within this millisecond: borrow the next one.
    ++last_ms_;
    counter_ = static_cast<std::uint16_t>(((r[0] & 0x07) << 8) | r[1]);
  }
  r[0] = static_cast<std::uint8_t>(counter_ >> 8);
  r[1] = static_cast<std::uint8_t>(counter_ & 0xFF);
  return uuid_v7_from(last_ms_, r);
}

std::string uuid_v7() {
  static UuidV7Generator generator;
  return generator.next();
}

}  // namespace tovanel::util
