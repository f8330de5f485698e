#pragma once
// Ageing of open amounts on one as-of date: receivables (issued invoices, grouped by
// customer) or payables (received invoices, grouped by the issuer's fiscal code as
// stored), each partner's open amount split by days past due into current (0 or less),
// 1-30, 31-60, 61-90 and over 90, with a totals line.
//
// What counts, on both sides: invoices issued on or before the as-of date, less the
// payments dated on or before it. Receivables take the invoices that reached the tax
// authority (QUEUED, SUBMITTED, VALIDATED) and the STORNED ones, whose storno invoice
// cancels them; payables take every received invoice but the REJECTED ones, due after the
// payment term of the supplier's contact (found by normalised fiscal code; none: due on
// the issue date). An invoice counts when more than 0.01 is left open.
//
// Credit notes and storno invoices (negative totals) offset their partner's balance: a
// storno first settles the invoice it cancels, what is left settles the partner's oldest
// open amounts, and only a credit beyond everything open shows as a negative amount, in
// its own bucket. A partner whose balance is fully offset has no row.
//
// Amounts are in lei, as the ledger carries them on the as-of day: a document in another
// currency is valued at the month-end rate of its latest revaluation booked by then (the
// note dated its month's last bank day), else at its stored exchange rate; one without a
// usable rate is a Validation error naming it. A credit note keeps its own rate.
//
// Rows are sorted by partner name, byte by byte. Amounts are exact decimals written with
// two decimals. Only reads: receivables read only the invoices still open on the as-of day
// (aging_receivables, kept by triggers, holds the day from which each is settled), payables
// every received invoice and its payments, matched in memory. Database errors for failing
// queries and unreadable stored amounts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

enum class AgingDirection { Receivable, Payable };

// "RECEIVABLE" / "PAYABLE"; parse answers nullopt for any other text.
std::string_view aging_direction_word(AgingDirection direction);
std::optional<AgingDirection> parse_aging_direction(std::string_view word);

// One partner, or the totals line (empty partner fields).
struct AgingRow {
  std::string partner_cui;
  std::string partner_name;
  std::string total_outstanding;
  std::string current;
  std::string d130;
  std::string d3160;
  std::string d6190;
  std::string over90;
};

struct AgingReport {
  std::string as_of;
  AgingDirection direction = AgingDirection::Receivable;
  std::vector<AgingRow> rows;
  AgingRow totals;
};

// `as_of` is YYYY-MM-DD; another text puts everything in the current bucket.
AgingReport compute_aging_buckets(Pool& pool, const std::string& company_id,
                                  const std::string& as_of, AgingDirection direction);

// The totals line of that report alone, without reading or writing its partners' rows.
AgingRow compute_aging_totals(Pool& pool, const std::string& company_id, const std::string& as_of,
                              AgingDirection direction);

// The bucket of a number of days past due: 0 current, 1 for 1-30, ... 4 for over 90.
int aging_bucket(long long days_past_due);

// Amounts in the order total, current, 1-30, 31-60, 61-90, over 90; each rounded to
// cents (halves away from zero) and written with two decimals.
AgingRow format_aging_row(std::string partner_cui, std::string partner_name,
                          const util::Decimal (&amounts)[6]);
AgingRow sum_aging_totals(const std::vector<AgingRow>& rows);
AgingRow empty_aging_totals();

}  // namespace tovanel::db
