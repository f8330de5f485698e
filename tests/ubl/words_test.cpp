#include "ubl/words.hpp"

#include <gtest/gtest.h>

namespace tovanel {
namespace {

// Written from the rules of Romanian, not from the program: "de" after a number ending in
// 00 or 20-99, the count agreeing with what it counts (un leu, două mii, două milioane,
// douăzeci și una de mii), one of a unit in the singular.
TEST(AmountInWords, RomanianAgreementAndDe) {
  struct Case {
    const char* amount;
    const char* currency;
    const char* words;
  };
  const Case cases[] = {
      {"0", "RON", "zero lei"},
      {"0.004", "RON", "zero lei"},
      {"0.005", "RON", "zero lei și un ban"},
      {"0.01", "RON", "zero lei și un ban"},
      {"0.02", "RON", "zero lei și doi bani"},
      {"0.12", "RON", "zero lei și doisprezece bani"},
      {"0.19", "RON", "zero lei și nouăsprezece bani"},
      {"0.20", "RON", "zero lei și douăzeci de bani"},
      {"0.21", "RON", "zero lei și douăzeci și unu de bani"},
      {"0.22", "RON", "zero lei și douăzeci și doi de bani"},
      {"0.5", "RON", "zero lei și cincizeci de bani"},
      {"1", "RON", "Un leu"},
      {"1.01", "RON", "Un leu și un ban"},
      {"2", "RON", "Doi lei"},
      {"2.02", "RON", "Doi lei și doi bani"},
      {"6", "RON", "Șase lei"},
      {"12", "RON", "Doisprezece lei"},
      {"19", "RON", "Nouăsprezece lei"},
      {"19.99", "RON", "Nouăsprezece lei și nouăzeci și nouă de bani"},
      {"20", "RON", "Douăzeci de lei"},
      {"21", "RON", "Douăzeci și unu de lei"},
      {"22", "RON", "Douăzeci și doi de lei"},
      {"22.50", "RON", "Douăzeci și doi de lei și cincizeci de bani"},
      {"100", "RON", "O sută de lei"},
      {"101", "RON", "O sută unu lei"},
      {"101.01", "RON", "O sută unu lei și un ban"},
      {"112", "RON", "O sută doisprezece lei"},
      {"120", "RON", "O sută douăzeci de lei"},
      {"200", "RON", "Două sute de lei"},
      {"1000", "RON", "O mie de lei"},
      {"1001", "RON", "O mie unu lei"},
      {"1002", "RON", "O mie doi lei"},
      {"1210.05", "RON", "O mie două sute zece lei și cinci bani"},
      {"1234.56", "RON", "O mie două sute treizeci și patru de lei și cincizeci și șase de bani"},
      {"1432.00", "RON", "O mie patru sute treizeci și doi de lei"},
      {"2000", "RON", "Două mii de lei"},
      {"2500.05", "RON", "Două mii cinci sute de lei și cinci bani"},
      {"12000", "RON", "Douăsprezece mii de lei"},
      {"20000", "RON", "Douăzeci de mii de lei"},
      {"21000", "RON", "Douăzeci și una de mii de lei"},
      {"22000", "RON", "Douăzeci și două de mii de lei"},
      {"100000", "RON", "O sută de mii de lei"},
      {"112000", "RON", "O sută douăsprezece mii de lei"},
      {"1000000", "RON", "Un milion de lei"},
      {"1000001", "RON", "Un milion unu lei"},
      {"2000000", "RON", "Două milioane de lei"},
      {"2000001", "RON", "Două milioane unu lei"},
      {"12000000", "RON", "Douăsprezece milioane de lei"},
      {"21000000", "RON", "Douăzeci și unu de milioane de lei"},
      {"22000000", "RON", "Douăzeci și două de milioane de lei"},
      {"999999999.99", "RON",
       "Nouă sute nouăzeci și nouă de milioane nouă sute nouăzeci și nouă de mii nouă sute "
       "nouăzeci și nouă de lei și nouăzeci și nouă de bani"},
      {"1000000000", "RON", "Un miliard de lei"},
      {"2000000000.10", "RON", "Două miliarde de lei și zece bani"},
      {"0.01", "EUR", "zero euro și un cent"},
      {"1", "EUR", "Un euro"},
      {"2", "EUR", "Doi euro"},
      {"12.12", "EUR", "Doisprezece euro și doisprezece cenți"},
      {"22", "EUR", "Douăzeci și doi de euro"},
      {"57.68", "EUR", "Cincizeci și șapte de euro și șaizeci și opt de cenți"},
      {"1000.01", "EUR", "O mie de euro și un cent"},
      {"2000000", "EUR", "Două milioane de euro"},
      {"1", "USD", "Un dolar"},
      {"2.02", "USD", "Doi dolari și doi cenți"},
      {"101", "USD", "O sută unu dolari"},
      {"100.20", "USD", "O sută de dolari și douăzeci de cenți"},
      {"22000", "USD", "Douăzeci și două de mii de dolari"},
      {"-1", "USD", "minus Un dolar"},
      {"2", "GBP", "Două lire sterline"},
      {"21", "GBP", "Douăzeci și una de lire sterline"},
      {"1.01", "GBP", "O liră sterlină și un penny"},
      {"3", "XAU", "Trei XAU"},
      {"1.01", "XAU", "Un XAU și o sutime"},
  };
  for (const Case& c : cases) {
    const util::Decimal value = *util::Decimal::parse(c.amount);
    EXPECT_EQ(ubl::amount_in_currency_words(value, c.currency), c.words)
        << c.amount << " " << c.currency;
  }
  // The lei form drops the sign: a storno's words name the sum it cancels.
  EXPECT_EQ(ubl::amount_in_words(*util::Decimal::parse("-45.999")), "Patruzeci și șase de lei");
  EXPECT_EQ(ubl::amount_in_words(*util::Decimal::parse("1")), "Un leu");
  EXPECT_EQ(ubl::number_to_words(0), "");
  EXPECT_EQ(ubl::number_to_words(1001), "o mie unu");
  EXPECT_EQ(ubl::number_to_words(22000), "douăzeci și două de mii");
  EXPECT_EQ(ubl::number_to_words(2000000), "două milioane");
}

}  // namespace
}  // namespace tovanel
