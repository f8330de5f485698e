#include "util/text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovanel::util {
namespace {

TEST(Text, TrimUnicodeAndAscii) {
  struct Case {
    const char* in;
    const char* unicode;
    const char* ascii;
  };
  const Case cases[] = {
      {"  RO123 \t\n", "RO123", "RO123"},
      {"\u00A0\u2003Ștefan\u3000", "Ștefan", "\u00A0\u2003Ștefan\u3000"},
      {" a b ", "a b", "a b"},
      {"\u2028\u0085", "", "\u2028\u0085"},
      {"", "", ""},
      {"\u200Bx", "\u200Bx", "\u200Bx"},  // zero-width space is not white space
      {" \xFF ", "\xFF", "\xFF"},         // stray byte kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.unicode) << c.in;
    EXPECT_EQ(trim_ascii(c.in), c.ascii) << c.in;
  }
}

TEST(Text, CaseMapping) {
  EXPECT_EQ(to_upper("fac-șțăîâ straße"), "FAC-ȘȚĂÎÂ STRASSE");
  EXPECT_EQ(to_lower("ŞŢȘȚĂÎÂ ABC"), "şţșțăîâ abc");
  EXPECT_EQ(to_upper("a\xFFz"), "A\xFFZ");
  EXPECT_EQ(ascii_upper("ro-ăb"), "RO-ăB");
  EXPECT_EQ(ascii_lower("RO-ĂB"), "ro-Ăb");
}

TEST(Text, CountTruncateAndValidate) {
  EXPECT_EQ(count_code_points("Țară"), 4u);
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("a\xFF"
                              "b"),
            3u);
  EXPECT_EQ(truncate_code_points("Țară nouă", 4), "Țară");
  EXPECT_EQ(truncate_code_points("ăă", 1), "ă");
  EXPECT_EQ(truncate_code_points("abc", 10), "abc");
  EXPECT_EQ(truncate_code_points("abc", 0), "");

  for (const char* good : {"", "ascii", "ș€𝄞"}) EXPECT_TRUE(is_valid_utf8(good)) << good;
  for (const char* bad :
       {"\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad));
  }
}

TEST(Text, DecodeAndEncodeCodePoints) {
  std::string_view text = "aș€𝄞";
  std::vector<char32_t> seen;
  std::string rebuilt;
  while (auto cp = decode_code_point(text)) {
    seen.push_back(cp->value);
    append_utf8(rebuilt, cp->value);
    text.remove_prefix(cp->size);
  }
  EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'ș', U'€', U'𝄞'}));
  EXPECT_EQ(rebuilt, "aș€𝄞");
  EXPECT_EQ(decode_code_point("\xE2\x82"), std::nullopt);  // cut short
  std::string replaced;
  append_utf8(replaced, 0xD800);
  EXPECT_EQ(replaced, "\uFFFD");
}

TEST(Text, PercentEncodeKeepsOnlyUnreservedBytes) {
  // The Z85 characters that would end or bend a URI fragment or a header value.
  EXPECT_EQ(percent_encode("a#b&c%41d"), "a%23b%26c%2541d");
  EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(percent_encode("{}[]^!/*?<>()@$=+:"),
            "%7B%7D%5B%5D%5E%21%2F%2A%3F%3C%3E%28%29%40%24%3D%2B%3A");
  EXPECT_EQ(percent_encode("ș"), "%C8%99");
  EXPECT_EQ(percent_encode(""), "");
  EXPECT_EQ(percent_decode(percent_encode("k#&%41ș")), "k#&%41ș");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");  // malformed escapes stay
}

}  // namespace
}  // namespace tovanel::util

TEST(Text, RomanianCountsAgreeWithTheNumber) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0 facturi"},     {1, "1 factură"},      {2, "2 facturi"},
      {19, "19 facturi"},   {20, "20 de facturi"}, {100, "100 de facturi"},
      {101, "101 facturi"}, {119, "119 facturi"},  {120, "120 de facturi"},
  };
  for (const auto& [n, text] : cases)
    EXPECT_EQ(tovanel::util::ro_count(n, "factură", "facturi"), text);
}
