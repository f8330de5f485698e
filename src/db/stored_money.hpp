#pragma once
// Money as the tables store it, as decimal text, read back by the areas that sum what they
// read (payments, their summaries and ageing, advance settlements).

#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::db {

// A stored money text: trimmed, then read in plain notation, or with an exponent when it
// has an e ("1e2" is 100). Anything else, the empty text included, throws Database naming
// `context` (the column read) and the text.
util::Decimal read_stored_money(std::string_view context, std::string_view value);

}  // namespace tovanel::db
