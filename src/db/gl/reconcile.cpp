#include "db/gl/reconcile.hpp"

#include <map>
#include <utility>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/closing.hpp"
#include "db/gl/posting.hpp"
#include "db/vat/period_totals.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db::gl {
namespace {

using util::Decimal;

constexpr const char* kGlReconcileTotals =
    "SELECT gl_sum(e.debit), gl_sum(e.credit) FROM gl_entry e JOIN gl_journal j ON j.id = "
    "e.journal_pk WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND "
    "j.transaction_date <= ?3";
constexpr const char* kZReports =
    "SELECT id FROM fiscal_receipts WHERE company_id = ?1 AND status = 'POSTED' "
    "AND report_date >= ?2 AND report_date <= ?3 ORDER BY report_date, id";
constexpr const char* kZVat =
    "SELECT COALESCE(vat_category, 'S'), rate, tva FROM fiscal_receipt_vat_lines "
    "WHERE receipt_id = ?1";
constexpr const char* kZLinks =
    "SELECT invoice_id, amount FROM fiscal_receipt_invoice_links WHERE receipt_id = ?1";
constexpr const char* kGlReconcileInvoiceLines =
    "SELECT COALESCE(vat_category, 'S'), vat_rate, subtotal_amount, vat_amount "
    "FROM invoice_line_items WHERE invoice_id = ?1";

Decimal money_of(const Statement& st, int column) {
  return Decimal::parse_with_exponent(util::trim(st.text(column))).value_or(Decimal());
}

// The decimals the value carries, none filled up: 1000, 999.99.
std::string gl_reconcile_plain(const Decimal& d) { return d.to_string(); }

// The exact value rounded to the ban, written with only the decimals it needs.
Decimal gl_reconcile_rounded(const Decimal& d) { return round2(d.normalize()); }

// The VAT of the period's posted Z reports that the ledger carries on 4427: each report's
// VAT per category and rate, less the share of the invoices issued for its receipts
// (whose VAT the invoices already carry), never below zero.
Decimal z_report_vat(Pool& pool, std::string_view company_id, std::string_view from,
                     std::string_view to) {
  auto conn = pool.acquire();
  std::vector<std::string> ids;
  {
    auto st = conn->prepare(kZReports);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) ids.push_back(st.text(0));
  }
  Decimal total;
  for (const auto& id : ids) {
    using Key = std::pair<std::string, std::string>;
    std::map<Key, Decimal> vat;
    {
      auto st = conn->prepare(kZVat);
      st.bind(1, id);
      while (st.step()) vat[{st.text(0), st.text(1)}] += money_of(st, 2);
    }
    std::vector<std::pair<std::string, Decimal>> links;
    {
      auto st = conn->prepare(kZLinks);
      st.bind(1, id);
      while (st.step()) links.emplace_back(st.text(0), money_of(st, 1));
    }
    for (const auto& [invoice, amount] : links) {
      std::map<Key, Decimal> per_key;
      Decimal gross;
      auto st = conn->prepare(kGlReconcileInvoiceLines);
      st.bind(1, invoice);
      while (st.step()) {
        const Decimal base = money_of(st, 2), v = money_of(st, 3);
        per_key[{st.text(0), st.text(1)}] += v;
        gross += base + v;
      }
      const Decimal ratio = gross.is_zero() ? Decimal(1) : amount / gross;
      for (const auto& [key, v] : per_key)
        if (auto it = vat.find(key); it != vat.end()) it->second -= v * ratio;
    }
    for (const auto& [key, v] : vat)
      if (v > 0) total += v;
  }
  return total.rescale(2, util::RoundingMode::HalfAwayFromZero);
}

}  // namespace

GlReconciliation reconcile_gl(Pool& pool, std::string_view company_id, std::string_view period_from,
                              std::string_view period_to) {
  Decimal debit, credit, collected_gl, deductible_gl;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kGlReconcileTotals);
    st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
    if (st.step()) {
      debit = gl_reconcile_rounded(sum_column(st, 0));
      credit = gl_reconcile_rounded(sum_column(st, 1));
    }
  }
  {
    const LedgerVat vat = ledger_vat(pool, company_id, period_from, period_to);
    collected_gl = gl_reconcile_rounded(vat.collected);
    deductible_gl = gl_reconcile_rounded(vat.deductible);
  }
  const auto d300 = vat::sum_issued_received_vat(pool, company_id, period_from, period_to);
  const Decimal collected_d300 =
      d300.vat_collected + z_report_vat(pool, company_id, period_from, period_to);
  const Decimal deductible_d300 = d300.vat_deductible;

  GlReconciliation r;
  const Decimal ban = Decimal::from_scaled(1, 2);
  const Decimal diff = (debit - credit).abs();
  r.balanced = diff < ban;
  if (!r.balanced)
    r.discrepancies.push_back(fmt::format("Dezechilibru GL: Σdebit={} ≠ Σcredit={} (diferenta {})",
                                          gl_reconcile_plain(debit), gl_reconcile_plain(credit),
                                          gl_reconcile_plain(diff)));
  if ((collected_gl - collected_d300).abs() > ban)
    r.discrepancies.push_back(fmt::format("TVA colectata: GL 4427={} ≠ D300={}",
                                          gl_reconcile_plain(collected_gl),
                                          gl_reconcile_plain(collected_d300)));
  if ((deductible_gl - deductible_d300).abs() > ban)
    r.discrepancies.push_back(fmt::format("TVA deductibila: GL 4426={} ≠ D300={}",
                                          gl_reconcile_plain(deductible_gl),
                                          gl_reconcile_plain(deductible_d300)));
  r.total_debit = gl_money_text(debit);
  r.total_credit = gl_money_text(credit);
  r.vat_collected_gl = gl_money_text(collected_gl);
  r.vat_collected_d300 = gl_money_text(collected_d300);
  r.vat_deductible_gl = gl_money_text(deductible_gl);
  r.vat_deductible_d300 = gl_money_text(deductible_d300);
  return r;
}

}  // namespace tovanel::db::gl
