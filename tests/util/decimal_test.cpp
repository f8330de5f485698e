#include "util/decimal.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/app_error.hpp"
#include "util/decimal_json.hpp"
#include "util/json_record.hpp"

namespace tovanel::util {

void PrintTo(const Decimal& value, std::ostream* os) { *os << value.to_string(); }

namespace {

constexpr const char* kMax = "79228162514264337593543950335";
constexpr const char* kOverflow = "Depășire de capacitate la calculul zecimal.";
using M = RoundingMode;

Decimal D(const char* text) {
  const auto value = Decimal::parse(text);
  if (!value) throw std::invalid_argument(std::string("bad decimal in test: ") + text);
  return *value;
}

std::string text_of(const std::optional<Decimal>& value) {
  return value ? value->to_string() : "<none>";
}

TEST(Decimal, InvoiceWithTwoLinesRoundsEachStepHalfAwayFromZero) {
  const Decimal hundred = 100;
  const Decimal s1 = (Decimal(3) * D("19.99")).round_dp(2, M::HalfAwayFromZero);
  const Decimal raw_vat1 = s1 * 21 / hundred;
  EXPECT_EQ(raw_vat1.to_string(), "12.5937");
  const Decimal v1 = raw_vat1.round_dp(2, M::HalfAwayFromZero);
  EXPECT_EQ(s1.to_string(), "59.97");
  EXPECT_EQ(v1.to_string(), "12.59");
  EXPECT_EQ((s1 + v1).to_string(), "72.56");

  const Decimal s2 = (Decimal(1) * D("0.125")).round_dp(2, M::HalfAwayFromZero);
  const Decimal v2 = (s2 * 9 / hundred).round_dp(2, M::HalfAwayFromZero);
  EXPECT_EQ(s2.to_string(), "0.13");
  EXPECT_EQ(v2.to_string(), "0.01");
  EXPECT_EQ((s2 + v2).to_string(), "0.14");
  EXPECT_EQ((s1 + s2).to_string(), "60.10");
  EXPECT_EQ((v1 + v2).to_string(), "12.60");
  EXPECT_EQ((s1 + s2 + v1 + v2).to_string(), "72.70");
}

struct ArithmeticCase {
  const char* a;
  char op;
  const char* b;
  const char* expected;  // "<none>" for overflow / division by zero
};

TEST(Decimal, ArithmeticKeepsTheScaleRules) {
  const std::vector<ArithmeticCase> cases = {
      {"3", '*', "19.99", "59.97"},
      {"1.5", '*', "10", "15.0"},
      {"2", '*', "10", "20"},
      {"2", '*', "100.00", "200.00"},
      {"42", '+', "200.00", "242.00"},
      {"0.1", '+', "0.2", "0.3"},
      {"1.10", '+', "2.205", "3.305"},
      {"5", '-', "7.50", "-2.50"},
      {"-1.5", '-', "-1.5", "0.0"},
      {"-3", '*', "0.00", "0.00"},
      {"1259.37", '/', "100", "12.5937"},
      {"15.0", '/', "100", "0.15"},
      {"4200", '/', "100", "42"},
      {"4200.00", '/', "100", "42.00"},
      {"10", '/', "0.5", "20"},
      {"1", '/', "-4", "-0.25"},
      {"1", '/', "3", "0.3333333333333333333333333333"},
      {"2", '/', "3", "0.6666666666666666666666666667"},
      {"100", '/', "3", "33.333333333333333333333333333"},
      {"0", '/', "7.5", "0"},
      // Results beyond 28 decimals or 96 bits lose decimals, halves to even.
      {"0.1234567890123456789012345678", '*', "0.1234567890123456789012345678",
       "0.0152415787532388367504953515"},
      {kMax, '*', "0.5", "39614081257132168796771975168"},
      {kMax, '*', "0.9", "71305346262837903834189555302"},
      {kMax, '+', "0.4", kMax},
      {kMax, '-', "0.5", "79228162514264337593543950334"},
      {kMax, '-', "0.0000000000000000000000000001", kMax},
      {"7922816251426433759354395033.5", '*', "1.1", "8715097876569077135289834537"},
      // Integer parts beyond 96 bits are overflows, never wraps.
      {kMax, '+', "1", "<none>"},
      {kMax, '*', "10", "<none>"},
      {"-79228162514264337593543950335", '-', "1", "<none>"},
      {kMax, '/', "0.1", "<none>"},
      {"1", '/', "0", "<none>"},
      {"0.000", '/', "0.0", "<none>"},
  };
  for (const auto& c : cases) {
    const Decimal a = D(c.a), b = D(c.b);
    std::optional<Decimal> result;
    switch (c.op) {
      case '+':
        result = a.checked_add(b);
        break;
      case '-':
        result = a.checked_sub(b);
        break;
      case '*':
        result = a.checked_mul(b);
        break;
      case '/':
        result = a.checked_div(b);
        break;
    }
    EXPECT_EQ(text_of(result), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
  }
}

TEST(Decimal, OperatorsThrowOtherErrorsInsteadOfWrapping) {
  const Decimal max = D(kMax);
  const auto expect_other = [](auto&& fn, const char* text) {
    try {
      fn();
      ADD_FAILURE() << "no error for " << text;
    } catch (const AppError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Other);
      EXPECT_EQ(error.text(), text);
    }
  };
  expect_other([&] { return max + 1; }, kOverflow);
  expect_other([&] { return max * 10; }, kOverflow);
  expect_other([&] { return -max - 1; }, kOverflow);
  expect_other([&] { return max.rescale(1, M::HalfEven); }, kOverflow);
  expect_other([&] { return Decimal(1) / D("0.00"); }, "Împărțire la zero în calculul zecimal.");
  EXPECT_FALSE(max.checked_rescale(1, M::HalfEven));

  Decimal sum = D("0.1");
  sum += D("0.20");
  sum *= 3;
  EXPECT_EQ(sum.to_string(), "0.90");
}

TEST(Decimal, ParsesPlainTextAndPrintsItBackWithItsScale) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"100.50", "100.50"},
      {"-15.1875", "-15.1875"},
      {"+5", "5"},
      {"007.10", "7.10"},
      {".5", "0.5"},
      {"1.", "1"},
      {"-0.00", "0.00"},
      {"-0", "0"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {kMax, kMax},
      {"-79228162514264337593543950335", "-79228162514264337593543950335"},
      // Beyond 28 decimals or 96 bits: the fraction is rounded, halves to even.
      {"0.12345678901234567890123456785", "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456775", "0.1234567890123456789012345678"},
      {"0.123456789012345678901234567850001", "0.1234567890123456789012345679"},
      {"0.00000000000000000000000000004", "0.0000000000000000000000000000"},
      {"7922816251426433759354395033.49", "7922816251426433759354395033.5"},
      {"7922816251426433759354395033.59", "7922816251426433759354395034"},
      {"79228162514264337593543950334.5", "79228162514264337593543950334"},
      {"0000000000000000000000000000000000000012.5", "12.5"},
      // Refused: overflow, blanks, signs alone, other notations.
      {"79228162514264337593543950336", "<none>"},
      {"79228162514264337593543950335.5", "<none>"},
      {"", "<none>"},
      {".", "<none>"},
      {"-", "<none>"},
      {"+-1", "<none>"},
      {" 1", "<none>"},
      {"1 ", "<none>"},
      {"1 000", "<none>"},
      {"12,50", "<none>"},
      {"1.2.3", "<none>"},
      {"1e3", "<none>"},
      {"abc", "<none>"},
      {"0x10", "<none>"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(text_of(Decimal::parse(text)), expected) << '"' << text << '"';
  }
}

TEST(Decimal, ParseWithExponentAcceptsScientificNotation) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1.5e3", "1500"},
      {"1.5E3", "1500"},
      {"2E-2", "0.02"},
      {"1.50e1", "15.0"},
      {"1e+2", "100"},
      {".5e1", "5"},
      {"12.50", "12.50"},
      {"-1.25e-1", "-0.125"},
      {"1e28", "10000000000000000000000000000"},
      {"7.9228162514264337593543950335e28", kMax},
      {"1e-28", "0.0000000000000000000000000001"},
      {"-1e-30", "0.0000000000000000000000000000"},
      {"0e999999999999", "0"},
      {"1e29", "<none>"},
      {"1e999999999999", "<none>"},
      {"1e", "<none>"},
      {"1e+", "<none>"},
      {"e5", "<none>"},
      {"1e2.5", "<none>"},
      {"1e 2", "<none>"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(text_of(Decimal::parse_with_exponent(text)), expected) << '"' << text << '"';
  }
}

struct RoundCase {
  const char* value;
  unsigned decimals;
  RoundingMode mode;
  const char* expected;
};

TEST(Decimal, RoundsOnlyWhenLongerAndNeverAddsZeros) {
  const std::vector<RoundCase> cases = {
      {"0.125", 2, M::HalfAwayFromZero, "0.13"},
      {"0.125", 2, M::HalfEven, "0.12"},
      {"0.135", 2, M::HalfEven, "0.14"},
      {"0.105", 2, M::HalfAwayFromZero, "0.11"},
      {"-15.1875", 2, M::HalfAwayFromZero, "-15.19"},
      {"10.005", 2, M::HalfAwayFromZero, "10.01"},
      {"-2.345", 2, M::HalfAwayFromZero, "-2.35"},
      {"45.045", 2, M::HalfAwayFromZero, "45.05"},
      {"12.345", 2, M::TowardZero, "12.34"},
      {"-12.345", 2, M::TowardZero, "-12.34"},
      {"-12.341", 2, M::Floor, "-12.35"},
      {"12.349", 2, M::Floor, "12.34"},
      {"12.341", 2, M::Ceiling, "12.35"},
      {"-12.349", 2, M::Ceiling, "-12.34"},
      {"2.5", 0, M::HalfEven, "2"},
      {"3.5", 0, M::HalfEven, "4"},
      {"-2.5", 0, M::HalfAwayFromZero, "-3"},
      {"99.999", 2, M::HalfAwayFromZero, "100.00"},
      {"-0.001", 2, M::HalfAwayFromZero, "0.00"},
      {"-0.001", 2, M::Ceiling, "0.00"},
      {"12.5", 2, M::HalfAwayFromZero, "12.5"},
      {"20", 6, M::HalfAwayFromZero, "20"},
      {"1.23456789", 6, M::HalfAwayFromZero, "1.234568"},
      {"7922816251426433759354395033.5", 0, M::HalfAwayFromZero, "7922816251426433759354395034"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.value).round_dp(c.decimals, c.mode).to_string(), c.expected)
        << c.value << " to " << c.decimals;
  }
}

TEST(Decimal, FixedTextPadsOrRoundsToExactlyTheDecimalsAsked) {
  const std::vector<RoundCase> cases = {
      {"1234.5", 2, M::HalfAwayFromZero, "1234.50"},
      {"12", 2, M::TowardZero, "12.00"},
      {"12.345", 2, M::TowardZero, "12.34"},
      {"12.345", 2, M::HalfAwayFromZero, "12.35"},
      {"-0.004", 2, M::TowardZero, "0.00"},
      {"-3", 2, M::HalfAwayFromZero, "-3.00"},
      {"2", 6, M::HalfAwayFromZero, "2.000000"},
      {"-4.975", 6, M::HalfAwayFromZero, "-4.975000"},
      {kMax, 2, M::HalfAwayFromZero, "79228162514264337593543950335.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.value).to_string_fixed(c.decimals, c.mode), c.expected) << c.value;
  }
  EXPECT_EQ(D("1234.5").rescale(2, M::HalfAwayFromZero).to_string(), "1234.50");
  EXPECT_EQ(D("1234.567").rescale(2, M::HalfAwayFromZero).to_string(), "1234.57");
  EXPECT_EQ(D("21.00").normalize().to_string(), "21");
  EXPECT_EQ(D("0.150").normalize().to_string(), "0.15");
  EXPECT_EQ(D("-0.000").normalize().to_string(), "0");
}

TEST(Decimal, FromDoubleDropsBinaryNoise) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.1, "0.1"},
      {19.99, "19.99"},
      {10.0, "10"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {20.9995, "20.9995"},
      {0.1 + 0.2, "0.3"},
      {1234.56, "1234.56"},
      {4.9755, "4.9755"},
      {100.1, "100.1"},
      {-0.0, "0"},
      {1e-30, "0"},
      {1e20, "100000000000000000000"},
      {0x1p95, "39614081257132168796771975168"},
      {0x1p96, "<none>"},
      {-1e29, "<none>"},
      {std::numeric_limits<double>::infinity(), "<none>"},
      {std::numeric_limits<double>::quiet_NaN(), "<none>"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(text_of(Decimal::from_double(value)), expected) << value;
  }
}

TEST(Decimal, ConvertsToDoubleAndInteger) {
  EXPECT_EQ(D("0.1").to_double(), 0.1);
  EXPECT_EQ(D("-1234.5678").to_double(), -1234.5678);
  EXPECT_EQ(D("0.1234567890123456789012345678").to_double(), 0.12345678901234568);
  EXPECT_EQ(D(kMax).to_double(), 0x1p96);

  EXPECT_EQ(D("12.99").to_int64(), 12);
  EXPECT_EQ(D("-12.99").to_int64(), -12);
  EXPECT_EQ(D("9223372036854775807").to_int64(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(D("-9223372036854775808").to_int64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(D("9223372036854775808").to_int64(), std::nullopt);
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).to_string(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_scaled(800, 2).to_string(), "8.00");
  EXPECT_EQ(Decimal::from_scaled(-868, 2).to_string(), "-8.68");
  EXPECT_THROW(Decimal::from_scaled(1, 29), AppError);
}

TEST(Decimal, ComparesByValueNotByScale) {
  EXPECT_EQ(D("21"), D("21.00"));
  EXPECT_EQ(D("-0.00"), Decimal(0));
  EXPECT_NE(D("0.1"), D("-0.1"));
  EXPECT_LT(D("0.1"), D("0.10000001"));
  EXPECT_LT(D("-2"), D("-1.5"));
  EXPECT_LT(D("-0.0001"), Decimal(0));
  EXPECT_GT(D(kMax), D("0.0000000000000000000000000001"));
  EXPECT_LT(D("-79228162514264337593543950335"), D("-7922816251426433759354395033.5"));
  EXPECT_TRUE(D("0.000").is_zero());
  EXPECT_FALSE(D("-0.000").is_negative());
  EXPECT_TRUE(D("-0.001").is_negative());
  EXPECT_EQ(D("-12.50").abs().to_string(), "12.50");
  EXPECT_EQ((-D("12.50")).to_string(), "-12.50");
  EXPECT_EQ(D("12.50").scale(), 2u);
}

TEST(Decimal, TravelsInJsonAsDecimalText) {
  const nlohmann::json j = D("100.50");
  EXPECT_EQ(j.dump(), "\"100.50\"");
  EXPECT_EQ(j.get<Decimal>().to_string(), "100.50");
  const nlohmann::ordered_json o = {{"amount", D("-3")}};
  EXPECT_EQ(o.dump(), "{\"amount\":\"-3\"}");

  for (const char* bad : {"12.5", "null", "\"12,50\"", "\"\"", "\"1e3\""}) {
    EXPECT_THROW(nlohmann::json::parse(bad).get<Decimal>(), nlohmann::json::type_error) << bad;
  }
  EXPECT_EQ(fmt::format("{} lei", D("100.50")), "100.50 lei");
}

}  // namespace
}  // namespace tovanel::util

namespace tovanel::util {
namespace {

struct LineTotal {
  std::string id;
  Decimal subtotal_amount;
  std::optional<Decimal> vat_amount;
};
TOVANEL_JSON_RECORD(LineTotal, id, subtotal_amount, vat_amount)

TEST(DecimalInRecords, TravelsAsTextWithItsScale) {
  LineTotal line{"l1", *Decimal::parse("100.50"), std::nullopt};
  EXPECT_EQ(Json(line).dump(), R"({"id":"l1","subtotalAmount":"100.50","vatAmount":null})");
  auto back = decode_json<LineTotal>(
      Json::parse(R"({"id":"l1","subtotalAmount":"15.0","vatAmount":"0.11"})"));
  EXPECT_EQ(back.subtotal_amount.to_string(), "15.0");
  EXPECT_EQ(back.vat_amount->to_string(), "0.11");
  try {
    decode_json<LineTotal>(Json::parse(R"({"id":"l1","subtotalAmount":"12,50"})"));
    FAIL();
  } catch (const JsonFieldError& e) {
    EXPECT_EQ(e.key(), "subtotalAmount");
  }
}

}  // namespace
}  // namespace tovanel::util
