#include "db/declarations/d100_data.hpp"

#include "db/companies/companies.hpp"
#include "db/declarations/vat/declared_amounts.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/revenue_base.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kInvoiceRevenue =
    "SELECT subtotal_amount, COALESCE(currency, 'RON'), exchange_rate, "
    "COALESCE(full_number, id) FROM invoices WHERE company_id = ?1 AND status = 'VALIDATED' AND "
    "storno_of_invoice_id IS NULL AND issue_date >= ?2 AND issue_date <= ?3";

}  // namespace

util::Decimal d100_revenue(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to) {
  if (const auto ledger = sum_revenue_by_account(pool, company_id, from, to))
    return ledger->is_negative() ? util::Decimal() : *ledger;
  util::Decimal sum;
  auto conn = pool.acquire();
  auto st = conn->prepare(kInvoiceRevenue);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string label = issued_label(st.text(3));
    const util::Decimal amount = declared_money(st.is_null(0) ? "" : st.text(0), label);
    sum += declared_lei(amount, st.text(1), usable_rate(st, 2), label);
  }
  sum = sum.round_dp(2, util::RoundingMode::HalfAwayFromZero);
  return sum.is_negative() ? util::Decimal() : sum;
}

}  // namespace tovanel::db
