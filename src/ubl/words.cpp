#include "ubl/words.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

// A counted noun: how one of it reads, its plural, and the numerals it takes. A feminine
// noun takes "o"/"una" and "două"/"douăsprezece"; a neuter one ("milion") reads like a
// masculine one in the singular and like a feminine one in the plural.
struct Noun {
  std::string_view one;       // "un leu", "o mie"
  std::string_view plural;    // "lei", "mii"
  bool feminine_one = false;  // "una" at the end of a longer number
  bool feminine_two = false;  // "două", "douăsprezece"
};

constexpr Noun kBare{"unu", "", false, false};
constexpr Noun kThousand{"o mie", "mii", true, true};
constexpr Noun kMillion{"un milion", "milioane", false, true};
constexpr Noun kBillion{"un miliard", "miliarde", false, true};

constexpr std::array<std::string_view, 20> kWordsOnes = {"",
                                                         "unu",
                                                         "doi",
                                                         "trei",
                                                         "patru",
                                                         "cinci",
                                                         "șase",
                                                         "șapte",
                                                         "opt",
                                                         "nouă",
                                                         "zece",
                                                         "unsprezece",
                                                         "doisprezece",
                                                         "treisprezece",
                                                         "paisprezece",
                                                         "cincisprezece",
                                                         "șaisprezece",
                                                         "șaptesprezece",
                                                         "optsprezece",
                                                         "nouăsprezece"};

constexpr std::array<std::string_view, 10> kTens = {
    "",          "",        "douăzeci",  "treizeci", "patruzeci",
    "cincizeci", "șaizeci", "șaptezeci", "optzeci",  "nouăzeci"};

// 1 to 99, agreeing with the noun that follows.
std::string below_hundred(std::uint64_t n, const Noun& noun) {
  if (n >= 20) {
    std::string text(kTens[n / 10]);
    if (n % 10 != 0) text += " și " + below_hundred(n % 10, noun);
    return text;
  }
  if (n == 1) return noun.feminine_one ? "una" : "unu";
  if (n == 2) return noun.feminine_two ? "două" : "doi";
  if (n == 12) return noun.feminine_two ? "douăsprezece" : "doisprezece";
  return std::string(kWordsOnes[n]);
}

// 1 to 999; hundreds are feminine ("o sută", "două sute").
std::string below_thousand(std::uint64_t n, const Noun& noun) {
  const std::uint64_t h = n / 100, rest = n % 100;
  std::string text;
  if (h == 1) {
    text = "o sută";
  } else if (h == 2) {
    text = "două sute";
  } else if (h > 2) {
    text = fmt::format("{} sute", kWordsOnes[h]);
  }
  if (rest != 0) {
    if (!text.empty()) text += ' ';
    text += below_hundred(rest, noun);
  }
  return text;
}

// A number ending in 00 or in 20 to 99 puts "de" before what it counts.
bool takes_de(std::uint64_t n) { return n % 100 == 0 || n % 100 >= 20; }

// `count` (1 to 999) of the noun: "o mie", "douăsprezece mii", "douăzeci și două de mii".
std::string counted(std::uint64_t count, const Noun& noun) {
  if (count == 1) return std::string(noun.one);
  return below_thousand(count, noun) + (takes_de(count) ? " de " : " ") + std::string(noun.plural);
}

// The words of n >= 1 before `unit`, without the unit; digits from a thousand billion up.
std::string number_before(std::uint64_t n, const Noun& unit) {
  if (n >= 1'000'000'000'000) return std::to_string(n);
  std::string text;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  };
  const std::uint64_t billions = n / 1'000'000'000, millions = n / 1'000'000 % 1000,
                      thousands = n / 1000 % 1000, rest = n % 1000;
  if (billions != 0) add(counted(billions, kBillion));
  if (millions != 0) add(counted(millions, kMillion));
  if (thousands != 0) add(counted(thousands, kThousand));
  if (rest != 0) add(below_thousand(rest, unit));
  return text;
}

// "un leu", "doi lei", "douăzeci de lei", "zero lei".
std::string with_noun(std::uint64_t n, const Noun& noun) {
  if (n == 0) return fmt::format("zero {}", noun.plural);
  if (n == 1) return std::string(noun.one);
  return number_before(n, noun) + (takes_de(n) ? " de " : " ") + std::string(noun.plural);
}

struct CurrencyWords {
  std::string_view code;
  Noun unit, cents;
};

constexpr CurrencyWords kLei{"RON", {"un leu", "lei"}, {"un ban", "bani"}};

// The currencies invoices are usually written in; any other is named by its code.
constexpr CurrencyWords kCurrencyWords[] = {
    kLei,
    {"EUR", {"un euro", "euro"}, {"un cent", "cenți"}},
    {"USD", {"un dolar", "dolari"}, {"un cent", "cenți"}},
    {"GBP", {"o liră sterlină", "lire sterline", true, true}, {"un penny", "pence"}},
    {"CHF", {"un franc", "franci"}, {"o centimă", "centime", true, true}},
    {"HUF", {"un forint", "forinți"}, {"un filler", "filleri"}},
};

std::string spelled(const util::Decimal& amount, const CurrencyWords& words) {
  const util::Decimal value = amount.abs().rescale(2, util::RoundingMode::HalfAwayFromZero);
  const util::Decimal whole = value.round_dp(0, util::RoundingMode::TowardZero);
  const auto units = static_cast<std::uint64_t>(whole.to_int64().value_or(0));
  const auto hundredths =
      static_cast<std::uint64_t>(((value - whole) * 100).to_int64().value_or(0));

  std::string text = with_noun(units, words.unit);
  if (units != 0) {
    // Only the first character is raised; it may be a two-byte letter such as ș.
    const auto first = util::decode_code_point(text);
    const std::size_t first_len = first ? first->size : 1;
    text = util::to_upper(std::string_view(text).substr(0, first_len)) + text.substr(first_len);
  }
  if (hundredths == 0) return text;
  return text + " și " + with_noun(hundredths, words.cents);
}

}  // namespace

std::string number_to_words(std::uint64_t n) {
  if (n == 0) return {};
  return number_before(n, kBare);
}

std::string amount_in_words(const util::Decimal& amount) { return spelled(amount, kLei); }

std::string amount_in_currency_words(const util::Decimal& amount, std::string_view currency) {
  const std::string code = util::to_upper(util::trim(currency));
  // A code without its own words counts like a masculine noun, its hundredths as "sutimi".
  CurrencyWords words{code, {code, code}, {"o sutime", "sutimi", true, true}};
  const std::string one = "un " + code;
  words.unit.one = one;
  for (const CurrencyWords& row : kCurrencyWords) {
    if (row.code == code) words = row;
  }
  const std::string text = spelled(amount, words);
  const util::Decimal shown = amount.rescale(2, util::RoundingMode::HalfAwayFromZero);
  return shown.is_negative() && !shown.is_zero() ? "minus " + text : text;
}

}  // namespace tovanel::ubl
