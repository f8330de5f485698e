#include "util/amount_text.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "error/app_error.hpp"

namespace tovanel::util {
namespace {

TEST(AmountText, OnlyCanonicalDecimalTextIsRead) {
  struct Case {
    const char* text;
    AmountTextFault fault;
    const char* value;  // the value read, for None
  };
  const Case cases[] = {
      {"1234.56", AmountTextFault::None, "1234.56"},
      {"  12.50 ", AmountTextFault::None, "12.50"},
      {"-0.5", AmountTextFault::None, "-0.5"},
      {"0", AmountTextFault::None, "0"},
      {"79228162514264337593543950335", AmountTextFault::None, "79228162514264337593543950335"},
      // Forms a reader could take differently are refused, never guessed.
      {"1.234,56", AmountTextFault::NotDecimal, nullptr},
      {"1234,56", AmountTextFault::NotDecimal, nullptr},
      {"1 234.56", AmountTextFault::NotDecimal, nullptr},
      {"1e3", AmountTextFault::NotDecimal, nullptr},
      {"+5", AmountTextFault::NotDecimal, nullptr},
      {".5", AmountTextFault::NotDecimal, nullptr},
      {"5.", AmountTextFault::NotDecimal, nullptr},
      {"", AmountTextFault::NotDecimal, nullptr},
      {"-", AmountTextFault::NotDecimal, nullptr},
      {"NaN", AmountTextFault::NotDecimal, nullptr},
      // Canonical but more than the decimal type holds: never rounded or read as 0.
      {"79228162514264337593543950336", AmountTextFault::TooLarge, nullptr},
      {"12345678901234567890123456789012345678901234567890", AmountTextFault::TooLarge, nullptr},
      {"0.12345678901234567890123456789", AmountTextFault::TooLarge, nullptr},
      {"7922816251426433759354395033.55", AmountTextFault::TooLarge, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const AmountText read = read_amount_text(c.text);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(parse_amount_text(c.text).has_value(), c.fault == AmountTextFault::None);
    if (c.value) {
      EXPECT_EQ(read.value.to_string(), c.value);
    }
  }
}

TEST(AmountText, DoublesBeyondTheRangeHaveNoValue) {
  EXPECT_EQ(amount_of_double(19.99)->to_string(), "19.99");
  EXPECT_TRUE(amount_of_double(1e28).has_value());
  for (double v :
       {1e29, -1e29, 1e308, 1.2345678901234568e49, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(amount_of_double(v).has_value()) << v;
  }
}

TEST(AmountText, TooLargeNamesTheLine) {
  try {
    refuse_too_large(3, "Marfă");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_EQ(e.text(),
              "Valori prea mari pe linia 3 ('Marfă') — suma depășește domeniul de calcul.");
  }
}

}  // namespace
}  // namespace tovanel::util
