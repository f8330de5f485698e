#include "db/declarations/indicators.hpp"

#include "db/declarations/vat/declared_amounts.hpp"
#include "db/gl/amounts.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

// The lines lead (CROSS JOIN keeps that order): the intra-EU ones are found through their own
// index, where reading the period's invoices first looked up the lines of every one.
constexpr const char* kDispatches =
    "SELECT li.subtotal_amount AS amt, COALESCE(i.currency,'RON') AS currency, i.exchange_rate "
    "AS fx, i.full_number FROM invoice_line_items li CROSS JOIN invoices i ON li.invoice_id = i.id "
    "WHERE i.company_id = ?1 AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND "
    "i.issue_date <= ?3 AND li.vat_category = 'K' AND COALESCE(li.revenue_kind,'goods') IN "
    "('goods','product')";
constexpr const char* kArrivals =
    "SELECT vl.base_amount AS amt, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate AS "
    "fx, COALESCE(ri.series || ' ', '') || COALESCE(ri.number, ri.id) FROM "
    "received_invoice_vat_lines vl CROSS JOIN received_invoices ri ON vl.received_invoice_id = "
    "ri.id "
    "WHERE ri.company_id = ?1 AND ri.status != 'REJECTED' AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND vl.vat_category = 'K' AND COALESCE(ri.intra_eu_kind,'goods') = "
    "'goods'";
constexpr const char* kTurnover =
    "SELECT substr(issue_date,1,7) AS ym, subtotal_amount, COALESCE(currency,'RON') AS currency, "
    "exchange_rate, full_number FROM invoices WHERE company_id = ?1 AND status IN "
    "('VALIDATED','STORNED') AND issue_date >= ?2 AND issue_date <= ?3";
constexpr const char* kVatPeriod = "SELECT vat_period FROM companies WHERE id = ?1";

}  // namespace

IntrastatFlows sum_intrastat_flows(Pool& pool, std::string_view company_id, std::string_view from,
                                   std::string_view to) {
  IntrastatFlows out;
  auto conn = pool.acquire();
  for (const bool received : {false, true}) {
    auto st = conn->prepare(received ? kArrivals : kDispatches);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::string label = received ? received_label(st.text(3)) : issued_label(st.text(3));
      const Decimal lei =
          declared_lei(declared_money(st.text(0), label), st.text(1), usable_rate(st, 2), label);
      (received ? out.arrivals : out.dispatches) += lei;
    }
  }
  return out;
}

std::map<std::string, Decimal> monthly_turnover(Pool& pool, std::string_view company_id,
                                                std::string_view from, std::string_view to) {
  std::map<std::string, Decimal> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kTurnover);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string label = issued_label(st.text(4));
    out[st.text(0)] +=
        declared_lei(declared_money(st.text(1), label), st.text(2), usable_rate(st, 3), label);
  }
  return out;
}

std::string vat_period_of(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kVatPeriod);
  st.bind(1, company_id);
  return st.step() ? st.text(0) : std::string("monthly");
}

}  // namespace tovanel::db
