#pragma once
// Money amounts spelled in Romanian, as printed under invoice totals, on cash receipts and
// on payment orders. One routine for all of them, so the wording never drifts.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::ubl {

// The Romanian words for n ("" for 0; plain digits from one billion up).
std::string number_to_words(std::uint64_t n);

// "O mie două sute zece lei și 5 bani": the absolute value in lei and bani, whatever the
// currency of the document.
std::string amount_in_words(const util::Decimal& amount);

// The amount in the words of its own currency ("Două mii euro și 5 cenți"), with "minus "
// before a negative amount; a currency without its own words is named by its code.
std::string amount_in_currency_words(const util::Decimal& amount, std::string_view currency);

}  // namespace tovanel::ubl
