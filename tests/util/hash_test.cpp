#include "util/hash.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

TEST(Hash, KnownDigests) {
  EXPECT_EQ(to_hex(sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(sha384("abc")),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(to_hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(RandomBytes, FillsTheRequestedCount) {
  EXPECT_TRUE(random_bytes(0).empty());
  auto a = random_bytes(32);
  auto b = random_bytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(random_bytes(100000).size(), 100000u);
}

TEST(Base64, EncodesAndDecodesStrictly) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : vectors) {
    EXPECT_EQ(base64_encode(std::string_view(plain)), coded);
    auto back = base64_decode(coded);
    ASSERT_TRUE(back) << coded;
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
  const std::vector<std::uint8_t> binary{0x00, 0xFB, 0xFF, 0x3E};
  EXPECT_EQ(base64_encode(binary), "APv/Pg==");
  for (const char* bad :
       {"Zg=", "Zg", "Z===", "Zg=a", "=Zg=", "Zm9v\n", "Zm 9", "Zm9v-_==", "===="}) {
    EXPECT_EQ(base64_decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tovanel::util
