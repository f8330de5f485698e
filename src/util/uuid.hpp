#pragma once
// Identifiers: UUID version 7 (time-ordered) and version 4, as lower-case hyphenated text of
// 36 characters.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace tovanel::util {

// A new version-7 UUID from the process-wide generator (system clock, kernel random
// source). Ids made by any thread sort as text in the order they were made. Thread-safe.
std::string uuid_v7();

// A new version-4 (random) UUID.
std::string uuid_v4();

// The version-7 UUID with this 48-bit millisecond timestamp; `random` fills the other
// 74 bits: the low 4 bits of random[0] and random[1] are rand_a, the low 6 bits of
// random[2] and random[3..9] are rand_b.
std::string uuid_v7_from(std::uint64_t unix_ms, std::span<const std::uint8_t, 10> random);

// Version-7 ids with a 12-bit counter in rand_a: seeded randomly (top bit clear, leaving
// room for at least 2048 ids) whenever the millisecond advances, incremented otherwise. If
// the clock goes back, or the counter runs out, the last timestamp is kept or moved one
// millisecond ahead, so ids never go backwards.
class UuidV7Generator {
 public:
  using Clock = std::function<std::uint64_t()>;  // Unix milliseconds
  using Random = std::function<void(std::span<std::uint8_t>)>;

  UuidV7Generator();  // system clock and kernel random source
  UuidV7Generator(Clock clock, Random random);

  std::string next();

 private:
  Clock clock_;
  Random random_;
  std::mutex mutex_;
  bool started_ = false;
  std::uint64_t last_ms_ = 0;
  std::uint16_t counter_ = 0;
};

}  // namespace tovanel::util
