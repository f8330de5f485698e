#include "bank/statement.hpp"

#include <gtest/gtest.h>

#include "bank/corpus.hpp"

namespace tovanel::bank {
namespace {

using util::Decimal;

Decimal dec(const char* text) { return *Decimal::parse(text); }

ParsedTransaction line(const char* amount) {
  ParsedTransaction t;
  t.amount = dec(amount);
  return t;
}

TEST(StatementHashes, KnownValuesAndScaleSensitivity) {
  EXPECT_EQ(compute_txn_hash("2024-01-15", dec("-150.00"), std::string("abc")), "95b33e921b3610a3");
  EXPECT_NE(compute_txn_hash("2024-01-15", dec("-150.0"), std::string("abc")), "95b33e921b3610a3");
  EXPECT_EQ(content_hash("abc"), "4aa3e4b34416e6c9");
  // An absent reference hashes like an empty one; every hash is 16 hex digits.
  EXPECT_EQ(compute_txn_hash("2024-01-15", dec("1"), std::nullopt),
            compute_txn_hash("2024-01-15", dec("1"), std::string()));
  EXPECT_EQ(content_hash("").size(), 16u);
  EXPECT_EQ(siphash13_hex(std::string(17, 'x')).size(), 16u);
}

TEST(StatementIntegrity, ToleranceOfOneCentAndNoCheckWithoutBalances) {
  const std::vector<ParsedTransaction> lines = {line("50.00"), line("-30.005")};
  EXPECT_EQ(check_statement_integrity(dec("100.00"), dec("120.00"), lines), true);
  EXPECT_EQ(check_statement_integrity(dec("100.00"), dec("119.98"), lines), false);
  EXPECT_EQ(check_statement_integrity(dec("100.00"), dec("120.01"), {line("20.00")}), true);
  EXPECT_EQ(check_statement_integrity(Decimal(), Decimal(), lines), std::nullopt);
  // A sum beyond the decimal range fails the check instead of throwing.
  const std::vector<ParsedTransaction> huge = {line("79228162514264337593543950335"),
                                               line("79228162514264337593543950335")};
  EXPECT_EQ(check_statement_integrity(dec("1"), dec("2"), huge), false);
}

TEST(StatementDecoding, ByMarkOrAsWindows1250) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain ăș", "plain ăș"},
      {"\xEF\xBB\xBFwith mark", "with mark"},
      {testing::corpus_file("decode/utf16le.bin"), "Data"},
      {std::string("\xFE\xFF\x00\x44\x01\x03", 6), "Dă"},
      {testing::corpus_file("decode/cp1250.bin"), "Plată factură Ştefan"},
      // An odd byte left at the end of UTF-16 becomes a replacement character.
      {std::string("\xFF\xFE\x41\x00\x42", 5), "A\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_statement_text(c.bytes), c.text) << c.bytes;
}

TEST(StatementLines, DropsBlankLinesAndOneCarriageReturn) {
  EXPECT_EQ(statement_lines("a\r\n  \r\n b \n\nc\r\r\n"),
            (std::vector<std::string>{"a", " b ", "c\r"}));
}

}  // namespace
}  // namespace tovanel::bank
