#include "ubl/received_totals.hpp"

#include <utility>

namespace tovanel::ubl {

db::ReceivedTotals received_totals_of(const ParsedReceivedInvoice& parsed,
                                      const std::optional<double>& rate) {
  db::ReceivedTotals totals;
  totals.net_amount = parsed.net_amount;
  totals.vat_amount = parsed.vat_amount;
  totals.vat_amount_document = parsed.vat_amount_document;
  totals.tax_inclusive_amount = parsed.tax_inclusive_amount;
  totals.prepaid_amount = parsed.prepaid_amount;
  totals.vat_amount_ron = parsed.vat_amount_ron;
  return db::with_lei_figures(std::move(totals), parsed.total_amount, parsed.currency, rate);
}

}  // namespace tovanel::ubl
