#pragma once
// Cash-VAT arithmetic: the VAT that each payment of an invoice makes due, in whole bani,
// with a cumulative rounding under which the shares of successive payments add up to the
// invoice's VAT exactly; and the split of a storno's VAT between VAT already due and VAT
// still deferred. Read-only; statement failures are Database errors, unreadable amounts
// Validation errors naming the invoice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

struct RateLine {
  std::int64_t rate_key = 0;
  std::int64_t base = 0;  // bani
  std::int64_t vat = 0;   // bani
};

struct PaidShare {
  std::int64_t rate_key = 0;
  std::int64_t base = 0;
  std::int64_t vat = 0;
};

struct VatShare {
  Decimal rate;
  Decimal vat;  // lei, two decimals
};

struct CashVatSplit {
  Decimal exigible;  // reverses VAT already due (4427)
  Decimal deferred;  // reverses VAT still deferred (4428)
};

// The share of each line that the payment `paid` after `prior` makes due (all bani).
std::vector<PaidShare> allocate_paid_share(std::int64_t total, const std::vector<RateLine>& lines,
                                           std::int64_t prior, std::int64_t paid);

// The shares of one payment over lines that may be negative (a settled advance at a rate the
// invoice itself lacks): a negative line's share is that of its absolute value, negated.
std::vector<PaidShare> allocate_signed_share(std::int64_t total, const std::vector<RateLine>& lines,
                                             std::int64_t prior, std::int64_t paid);

// What the advances settled on an invoice (issued, or with `received` a supplier's) take off
// it, in bani, in lei at each advance's own rate: their whole amount off what is left to
// pay, and, per rate key of their standard-rated lines, the base and VAT off the invoice's
// deferred VAT. A supplier's advance taxed by reverse charge, or foreign without its rate,
// is settled by no note and takes nothing off.
struct SettledAdvances {
  std::int64_t gross = 0;
  std::map<std::int64_t, RateLine> by_key;
  std::map<std::int64_t, Decimal> rates;  // each key's rate as settled
};
SettledAdvances settled_advances_of(Connection& conn, std::string_view invoice_id,
                                    bool received = false);

// VAT in lei of the invoice's standard-rated lines, per rate key.
std::map<std::int64_t, Decimal> invoice_vat_by_rate(Connection& conn, std::string_view invoice_id,
                                                    std::string_view currency,
                                                    const std::optional<Decimal>& rate);

// The VAT that one payment (its amount already in lei) of an issued invoice makes due,
// per rate in ascending key order, zero shares left out. Earlier payments are those of
// an earlier day, or of the same day with a smaller id. A final invoice's payments share
// out what its settled advances left: paid in full, they have made all of that due, and a
// settled rate the invoice lacks gets negative shares.
std::vector<VatShare> invoice_vat_lines(Connection& conn, std::string_view invoice_id,
                                        std::string_view payment_id, std::string_view paid_at,
                                        std::string_view currency,
                                        const std::optional<Decimal>& rate,
                                        const Decimal& paid_lei);

// For a storno of an invoice posted with deferred VAT: per rate key, how much of the
// storno's VAT reverses VAT already due and how much VAT still deferred. Empty when no
// split applies. Everything is read on `conn`: the generator passes its own transaction, so
// a note written earlier in the same run counts and the split does not depend on which run
// posted the original.
std::map<std::int64_t, CashVatSplit> compute_cash_vat_exigibility(
    Connection& conn, std::string_view company_id, std::string_view storno_id,
    std::string_view storno_date, std::string_view storno_currency, std::string_view storned_id,
    std::string_view period_from, std::string_view period_to,
    const std::optional<Decimal>& storno_rate);
// The same on a connection of the pool.
std::map<std::int64_t, CashVatSplit> compute_cash_vat_exigibility(
    Pool& pool, std::string_view company_id, std::string_view storno_id,
    std::string_view storno_date, std::string_view storno_currency, std::string_view storned_id,
    std::string_view period_from, std::string_view period_to,
    const std::optional<Decimal>& storno_rate);

}  // namespace tovanel::db
