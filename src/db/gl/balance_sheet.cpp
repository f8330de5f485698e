#include "db/gl/balance_sheet.hpp"

#include "db/gl/posting.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr const char* kMicro =
    "Probabil microîntreprindere (active ≤ 2.250.000 lei) → bilanț prescurtat, formular S1005. "
    "Încadrarea finală cere 2 din 3 criterii (active, cifră de afaceri, nr. salariați).";
constexpr const char* kSmall = "Probabil entitate mică → bilanț prescurtat, formular S1003.";
constexpr const char* kLarge =
    "Probabil entitate mijlocie/mare → bilanț dezvoltat, formular S1002.";

Decimal balance_sheet_read(const std::string& text) {
  return Decimal::parse(text).value_or(Decimal());
}

bool balance_sheet_starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

BalanceSheetSummary classify_balance_sheet(const std::vector<TrialBalanceRow>& rows,
                                           std::string_view period_to) {
  Decimal immobilized, inventory, receivables, short_inv, cash, prepaid;
  Decimal equity, provisions, long_debt, current_liab, deferred, expenses, revenues;
  Decimal closed_result;
  for (const auto& row : rows) {
    const std::string_view code = row.account_code;
    if (code.empty()) continue;
    const Decimal b =
        balance_sheet_read(row.closing_debit) - balance_sheet_read(row.closing_credit);
    switch (code[0]) {
      case '1':
        // 121 is the year's result whether or not classes 6 and 7 were closed into it.
        if (code == "121")
          closed_result -= b;
        else if (balance_sheet_starts_with(code, "15"))
          provisions -= b;
        else if (balance_sheet_starts_with(code, "16"))
          long_debt -= b;
        else
          equity -= b;
        break;
      case '2':
        immobilized += b;
        break;
      case '3':
        inventory += b;
        break;
      case '4':
        if (code == "471")
          prepaid += b;
        else if (code == "472" || balance_sheet_starts_with(code, "475"))
          deferred -= b;
        else if (b > 0)
          receivables += b;
        else
          current_liab -= b;
        break;
      case '5':
        if (balance_sheet_starts_with(code, "50") || balance_sheet_starts_with(code, "59"))
          short_inv += b;
        else if (b > 0)
          cash += b;
        else
          current_liab -= b;
        break;
      case '6':
        expenses += b;
        break;
      case '7':
        revenues -= b;
        break;
      default:
        break;
    }
  }
  const Decimal result = closed_result + revenues - expenses;
  const Decimal assets = immobilized + inventory + receivables + short_inv + cash + prepaid;
  const Decimal liabilities = equity + result + provisions + long_debt + current_liab + deferred;
  BalanceSheetSummary s;
  s.period_to = std::string(period_to);
  const auto m = [](const Decimal& d) { return gl_money_text(d); };
  s.immobilized_assets = m(immobilized);
  s.inventory = m(inventory);
  s.receivables = m(receivables);
  s.short_investments = m(short_inv);
  s.cash_bank = m(cash);
  s.prepaid_expenses = m(prepaid);
  s.total_assets = m(assets);
  s.equity = m(equity);
  s.current_result = m(result);
  s.provisions = m(provisions);
  s.long_term_debt = m(long_debt);
  s.current_liabilities = m(current_liab);
  s.deferred_revenue = m(deferred);
  s.total_equity_liabilities = m(liabilities);
  s.balanced = (assets - liabilities).abs() < Decimal::from_scaled(1, 2);
  if (assets <= Decimal(2250000))
    s.entity_size_note = kMicro;
  else if (assets <= Decimal(25000000))
    s.entity_size_note = kSmall;
  else
    s.entity_size_note = kLarge;
  return s;
}

BalanceSheetSummary load_entity_size_data(Pool& pool, std::string_view company_id,
                                          std::string_view period_from,
                                          std::string_view period_to) {
  const auto tb = load_account_balances(pool, company_id, period_from, period_to);
  return classify_balance_sheet(tb.rows, period_to);
}

}  // namespace tovanel::db
