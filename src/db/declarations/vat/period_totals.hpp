#pragma once
// The collected and deductible VAT of a period in lei, as the VAT return counts them: an
// invoice's VAT on its date, cash-VAT (TVA la încasare) VAT when it is paid, reverse-
// charge purchases on both sides. Read-only; a failed statement is a Database error.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct PeriodVatTotals {
  util::Decimal vat_collected;   // lei, 2 decimals
  util::Decimal vat_deductible;  // lei, 2 decimals
};

// `from` and `to` are YYYY-MM-DD, inclusive, compared as text with the issue dates.
// Unreadable amounts and foreign-currency documents without a usable rate are refused
// (Validation naming the document).
PeriodVatTotals sum_issued_received_vat(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to);

// The company's cash-VAT regime: on or off, and its window (both bounds inclusive,
// absent means open). No company row gives a disabled window.
struct CashVatWindow {
  bool enabled = false;
  std::optional<std::string> start;
  std::optional<std::string> end;
  // Whether an issued document of this date is under the regime.
  bool covers(std::string_view date) const {
    return enabled && (!start || date >= *start) && (!end || date <= *end);
  }
};

// Base and VAT in lei that payments of the period made due (or deductible) at one rate.
struct CashVatRateRow {
  util::Decimal rate;  // as the first invoice of the row gave it
  util::Decimal base;
  util::Decimal vat;
};
// Keyed by (rate key, category); the category is always "S".
using CashVatRows = std::map<std::pair<std::int64_t, std::string>, CashVatRateRow>;

// The period's received invoices the returns count (all but the rejected), and those of them
// whose net amount was never read from their file.
struct ReceivedInvoiceCounts {
  std::int64_t counted = 0;
  std::int64_t unparsed = 0;
};
ReceivedInvoiceCounts count_received_invoices(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to);

CashVatWindow load_cash_vat_window(Pool& pool, std::string_view company_id);
// True when the company is under the regime, or one of its suppliers is.
bool cash_vat_applies(Pool& pool, std::string_view company_id, bool company_enabled);
CashVatRows issued_vat_due_at_payment(Pool& pool, std::string_view company_id,
                                      std::string_view from, std::string_view to,
                                      const CashVatWindow& window);
CashVatRows received_vat_deductible_at_payment(Pool& pool, std::string_view company_id,
                                               std::string_view from, std::string_view to,
                                               const CashVatWindow& window);
// Per rate key, the VAT a storno of the period takes back from VAT still deferred.
std::map<std::int64_t, util::Decimal> storno_cash_vat_corrections(Pool& pool,
                                                                  std::string_view company_id,
                                                                  std::string_view from,
                                                                  std::string_view to);

}  // namespace tovanel::db
