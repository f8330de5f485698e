#pragma once
// Money amounts spelled in Romanian, as printed under invoice totals, on cash receipts and
// on payment orders. One routine for all of them, so the wording never drifts.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::ubl {

// The Romanian words for n as a masculine count ("" for 0; "o mie unu", "două mii",
// "douăzeci și două de mii"); plain digits from a thousand billion up.
std::string number_to_words(std::uint64_t n);

// "O mie două sute zece lei și cinci bani", "Un leu și un ban", "Douăzeci de lei": the
// absolute value in lei and bani, whatever the currency of the document. The numerals agree
// with what they count, and a number ending in 00 or in 20 to 99 takes "de" before it.
std::string amount_in_words(const util::Decimal& amount);

// The amount in the words of its own currency ("Două mii de euro și cinci cenți"), with "minus "
// before a negative amount; a currency without its own words is named by its code.
std::string amount_in_currency_words(const util::Decimal& amount, std::string_view currency);

}  // namespace tovanel::ubl
