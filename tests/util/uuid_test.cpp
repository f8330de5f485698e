#include "util/uuid.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

TEST(UuidV7, ReproducesTheReferenceExample) {
  // Unix ms 0x017F22E279B0 (2022-02-22 19:22:22 UTC) with rand_a 0xCC3, rand_b 0x18C4DC0C0C07398F.
  const std::array<std::uint8_t, 10> random{0x0C, 0xC3, 0x18, 0xC4, 0xDC,
                                            0x0C, 0x0C, 0x07, 0x39, 0x8F};
  EXPECT_EQ(uuid_v7_from(0x017F22E279B0, random), "017f22e2-79b0-7cc3-98c4-dc0c0c07398f");
  // Bits that belong to the version and variant fields are overwritten.
  const std::array<std::uint8_t, 10> ones{0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(uuid_v7_from(0, ones), "00000000-0000-7fff-bfff-ffffffffffff");
}

TEST(UuidV7, FormatAndTimestamp) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string id = uuid_v7();
  EXPECT_TRUE(std::regex_match(id, form)) << id;
  auto ms = std::stoull(id.substr(0, 8) + id.substr(9, 4), nullptr, 16);
  EXPECT_GE(ms, static_cast<std::uint64_t>(before));
  EXPECT_LT(ms, static_cast<std::uint64_t>(before) + 60000);
  EXPECT_TRUE(std::regex_match(uuid_v4(), v4));
  EXPECT_NE(uuid_v4(), uuid_v4());
}

TEST(UuidV7, IdsMadeFastSortInCreationOrderAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2500;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(uuid_v7());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& ids : made) {
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(UuidV7Generator, StaysOrderedWhenTheClockStallsOrGoesBack) {
  // Random source that always gives the highest counter seed, so 2048 ids exhaust it.
  std::uint64_t now = 1000;
  UuidV7Generator generator([&now] { return now; },
                            [](std::span<std::uint8_t> out) { std::ranges::fill(out, 0xFF); });
  std::vector<std::string> ids;
  for (int i = 0; i < 3000; ++i) ids.push_back(generator.next());
  now = 10;  // clock stepped back
  for (int i = 0; i < 10; ++i) ids.push_back(generator.next());
  now = 5000;
  ids.push_back(generator.next());
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  EXPECT_EQ(ids.front().substr(0, 13), "00000000-03e8");  // 1000 ms
  EXPECT_EQ(ids[2999].substr(0, 13), "00000000-03e9");    // borrowed the next millisecond
  EXPECT_EQ(ids.back().substr(0, 13), "00000000-1388");   // 5000 ms
  // A fresh millisecond starts the counter with its top bit clear.
  EXPECT_EQ(ids.back().substr(14, 4), "77ff");
}

}  // namespace
}  // namespace tovanel::util
