#include "ubl/words.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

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

std::string with_rest(std::string head, std::uint64_t rest) {
  if (rest != 0) {
    head += ' ';
    head += number_to_words(rest);
  }
  return head;
}

}  // namespace

std::string number_to_words(std::uint64_t n) {
  if (n < 20) return std::string(kWordsOnes[n]);
  if (n < 100) {
    if (n % 10 == 0) return std::string(kTens[n / 10]);
    return fmt::format("{} și {}", kTens[n / 10], kWordsOnes[n % 10]);
  }
  if (n < 1000) {
    const std::uint64_t h = n / 100;
    std::string head = h == 1   ? std::string("o sută")
                       : h == 2 ? std::string("două sute")
                                : fmt::format("{} sute", kWordsOnes[h]);
    return with_rest(std::move(head), n % 100);
  }
  if (n < 1'000'000) {
    const std::uint64_t t = n / 1000;
    std::string head = t == 1   ? std::string("o mie")
                       : t == 2 ? std::string("două mii")
                                : fmt::format("{} mii", number_to_words(t));
    return with_rest(std::move(head), n - t * 1000);
  }
  if (n < 1'000'000'000) {
    const std::uint64_t m = n / 1'000'000;
    std::string head =
        m == 1 ? std::string("un milion") : fmt::format("{} milioane", number_to_words(m));
    return with_rest(std::move(head), n - m * 1'000'000);
  }
  return std::to_string(n);
}

namespace {

struct CurrencyWords {
  std::string_view code, unit, cents;
};

// The currencies invoices are usually written in; any other is named by its code.
constexpr CurrencyWords kCurrencyWords[] = {
    {"RON", "lei", "bani"},       {"EUR", "euro", "cenți"},
    {"USD", "dolari", "cenți"},   {"GBP", "lire sterline", "penny"},
    {"CHF", "franci", "centime"}, {"HUF", "forinți", "filleri"},
};

std::string spelled(const util::Decimal& amount, std::string_view unit, std::string_view cents) {
  const util::Decimal value = amount.abs().rescale(2, util::RoundingMode::HalfAwayFromZero);
  const util::Decimal whole = value.round_dp(0, util::RoundingMode::TowardZero);
  const std::int64_t units = whole.to_int64().value_or(0);
  const std::int64_t hundredths = ((value - whole) * 100).to_int64().value_or(0);

  std::string text;
  if (units == 0) {
    text = fmt::format("zero {}", unit);
  } else {
    const std::string words = number_to_words(static_cast<std::uint64_t>(units));
    // Only the first character is raised; it may be a two-byte letter such as ș.
    const auto first = util::decode_code_point(words);
    const std::size_t first_len = first ? first->size : 1;
    text = util::to_upper(std::string_view(words).substr(0, first_len)) + words.substr(first_len) +
           " " + std::string(unit);
  }
  if (hundredths == 0) return text;
  return fmt::format("{} și {} {}", text, hundredths, cents);
}

}  // namespace

std::string amount_in_words(const util::Decimal& amount) { return spelled(amount, "lei", "bani"); }

std::string amount_in_currency_words(const util::Decimal& amount, std::string_view currency) {
  const std::string code = util::to_upper(util::trim(currency));
  std::string unit = code, cents = "sutimi";
  for (const CurrencyWords& row : kCurrencyWords) {
    if (row.code == code) {
      unit = row.unit;
      cents = row.cents;
    }
  }
  const std::string text = spelled(amount, unit, cents);
  const util::Decimal shown = amount.rescale(2, util::RoundingMode::HalfAwayFromZero);
  return shown.is_negative() && !shown.is_zero() ? "minus " + text : text;
}

}  // namespace tovanel::ubl
