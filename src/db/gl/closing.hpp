#pragma once
// The closings of the ledger and the profit and loss they rest on: the close of classes 6
// and 7 into 121, the income-tax note, the annual carry of 121 to 117 and the VAT
// settlement of 4427 against 4426. Each closing is one note in journal DIVERSE keyed by
// its range (or year) and posted through post_gl_note; a closing whose amounts come to
// zero only removes its earlier note. A range that overlaps another range's closing of
// the same kind is refused, so no month is closed twice.
//
// Sums are exact (gl_sum over the stored texts). Errors: Validation (locked month,
// overlapping range, bad VAT-close date), Database (SQL).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

struct PnlNetDebit {
  std::string account_code;
  std::string account_name;
  Decimal net_debit;  // rounded to 2 places, never zero
};

// Net debit of every class 6 and 7 account that moved in the range (zeros kept), the
// range's PNL_CLOSE notes left out, by account code, read in one snapshot.
std::vector<std::pair<std::string, Decimal>> pnl_account_nets(Pool& pool,
                                                              std::string_view company_id,
                                                              std::string_view period_from,
                                                              std::string_view period_to);

// Net debit of every class 6 and 7 account in the range, PNL_CLOSE notes left out, by
// account code.
std::vector<PnlNetDebit> pnl_net_debits(Pool& pool, std::string_view company_id,
                                        std::string_view period_from, std::string_view period_to);

struct PnlLine {
  std::string code, name, amount;
};

struct ClosingEntry {
  std::string debit_account, credit_account, amount;
};

struct ProfitAndLoss {
  std::string period_from, period_to, tax_regime;
  std::vector<PnlLine> revenue_lines, expense_lines;
  std::string operating_revenue, cifra_afaceri, financial_revenue, total_revenue;
  std::string operating_expense, financial_expense, total_expense;
  std::string gross_result, income_tax;
  bool income_tax_estimated = true;
  std::string net_result;
  std::vector<ClosingEntry> closing_entries;
};

ProfitAndLoss compute_income_tax(Pool& pool, std::string_view company_id,
                                 std::string_view tax_regime, std::string_view period_from,
                                 std::string_view period_to);

struct PeriodCloseResult {
  std::string total_revenue, total_expense, result;
  std::uint64_t entries_count = 0;
  bool posted = false;
  std::string entry_date;
};

PeriodCloseResult close_period(Pool& pool, std::string_view company_id,
                               std::string_view period_from, std::string_view period_to);

struct IncomeTaxPostingResult {
  std::string tax_regime, expense_account, payable_account, amount;
  bool estimated = true;
  bool posted = false;
  std::string entry_date;
};

// The tax a post without an amount books for the range: the micro-company's on the range's
// base, or the profit tax of the year to the range's end less what was booked before it.
std::string income_tax_due(Pool& pool, std::string_view company_id, std::string_view tax_regime,
                           std::string_view period_from, std::string_view period_to);

// `amount` given (a number) posts that tax; otherwise it is computed from the regime.
IncomeTaxPostingResult post_income_tax(Pool& pool, std::string_view company_id,
                                       std::string_view period_from, std::string_view period_to,
                                       const std::optional<std::string>& amount);

struct AnnualCloseResult {
  std::int32_t year = 0;
  std::string result121, kind;
  bool posted = false;
  std::string entry_date;
};

AnnualCloseResult post_annual_close(Pool& pool, std::string_view company_id, std::int32_t year);

struct VatCloseResult {
  std::string collected, deductible, net_vat, de_plata, de_recuperat, entry_date;
  bool posted = false;
};

VatCloseResult close_vat_period(Pool& pool, std::string_view company_id,
                                std::string_view period_from, std::string_view period_to);

// The VAT the ledger holds for a range, closings of VAT left out: collected = 4427 credit −
// debit, deductible = 4426 debit − credit, exact (not rounded).
struct LedgerVat {
  Decimal collected;
  Decimal deductible;
};
LedgerVat ledger_vat(Pool& pool, std::string_view company_id, std::string_view period_from,
                     std::string_view period_to);

}  // namespace tovanel::db
