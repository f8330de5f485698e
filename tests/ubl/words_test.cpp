#include "ubl/words.hpp"

#include <gtest/gtest.h>

namespace tovanel {
namespace {

TEST(AmountInWords, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "zero lei"},
      {"0.004", "zero lei"},
      {"0.005", "zero lei și 1 bani"},
      {"0.5", "zero lei și 50 bani"},
      {"1", "Unu lei"},
      {"2", "Doi lei"},
      {"6", "Șase lei"},
      {"21", "Douăzeci și unu lei"},
      {"100", "O sută lei"},
      {"101", "O sută unu lei"},
      {"1000", "O mie lei"},
      {"1210.05", "O mie două sute zece lei și 5 bani"},
      {"1234.56", "O mie două sute treizeci și patru lei și 56 bani"},
      {"1432.00", "O mie patru sute treizeci și doi lei"},
      {"2500", "Două mii cinci sute lei"},
      {"12000", "Doisprezece mii lei"},
      {"20000", "Douăzeci mii lei"},
      {"1000000", "Un milion lei"},
      {"2000001", "Doi milioane unu lei"},
      {"2000000000.10", "2000000000 lei și 10 bani"},
      {"-45.999", "Patruzeci și șase lei"},
  };
  for (const auto& [amount, words] : cases) {
    EXPECT_EQ(ubl::amount_in_words(*util::Decimal::parse(amount)), words) << amount;
  }
  EXPECT_EQ(ubl::number_to_words(0), "");
  EXPECT_EQ(ubl::number_to_words(1001), "o mie unu");
}

}  // namespace
}  // namespace tovanel
