#pragma once
// The national bank's rates kept as they were read: one a currency and publication day.

#include <optional>
#include <string>
#include <string_view>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// The rate of `date` (YYYY-MM-DD): the latest publication on or before it and no more
// than ten days older (a weekend and a holiday run), for the currency in any case; 1 for
// RON. nullopt when none is stored.
std::optional<util::Decimal> stored_bnr_rate(Pool& pool, std::string_view currency,
                                             std::string_view date);
// Keeps (or replaces) the rate of a publication day, a typed one too; a rate not above 0
// is ignored.
void store_bnr_rate(Pool& pool, std::string_view currency, std::string_view date,
                    const util::Decimal& rate);
// Keeps a rate the user typed for a day, marked as typed; a rate read from the bank for that
// day stays as it is.
void store_typed_bnr_rate(Pool& pool, std::string_view currency, std::string_view date,
                          const util::Decimal& rate);

}  // namespace tovanel::db
