#pragma once
// The revenue base the ledger shows for a period, which the turnover ceilings and the D100
// read: the net credits of the revenue accounts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

// The revenue base of the ledger between two inclusive YYYY-MM-DD days, rounded to two
// decimals; nullopt when no revenue account (class 7) has lines in the period. A period that
// ends on 31 December also carries the year's favourable exchange difference.
std::optional<util::Decimal> sum_revenue_by_account(Pool& pool, std::string_view company_id,
                                                    std::string_view first_day,
                                                    std::string_view last_day);

// The revenue base from net credits per account code; never negative.
util::Decimal revenue_base_from_accounts(
    const std::vector<std::pair<std::string, util::Decimal>>& rows);

}  // namespace tovanel::db
