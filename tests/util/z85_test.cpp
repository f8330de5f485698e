#include "util/z85.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "util/hash.hpp"

namespace tovanel::util {
namespace {

TEST(Z85, ReferenceVector) {
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), bytes);
}

TEST(Z85, ExtremesAndRoundTrip) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{}), "");
  auto key = random_bytes(16);
  auto text = z85_encode(key);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 20u);
  EXPECT_EQ(z85_decode(*text), key);
}

TEST(Z85, RefusesWhatItCannotCode) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::nullopt);
  EXPECT_EQ(z85_decode("Hello1"), std::nullopt);  // not a multiple of 5
  EXPECT_EQ(z85_decode("Hel o"), std::nullopt);   // outside the alphabet
  EXPECT_EQ(z85_decode("Hel\"o"), std::nullopt);
  EXPECT_EQ(z85_decode("%nSc1"), std::nullopt);  // worth 2^32
  EXPECT_EQ(z85_decode("#####"), std::nullopt);
}

}  // namespace
}  // namespace tovanel::util
