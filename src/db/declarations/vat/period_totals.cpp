#include "db/declarations/vat/period_totals.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/declarations/vat/declared_amounts.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/gl/self_assessment.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

// Both counts in one pass over the period's received invoices.
constexpr const char* kReceivedCounts =
    "SELECT COUNT(*), COALESCE(SUM(net_amount IS NULL), 0) FROM received_invoices "
    "WHERE company_id = ?1 AND issue_date >= ?2 AND issue_date <= ?3 AND status != 'REJECTED'";
// An invoice counts as deferrable while VALIDATED, or STORNED only by a storno after the
// period end (?3). The stornos are found by the invoice they cancel: left to itself the
// planner takes the earliest date from the issue-date index, walking every older invoice.
constexpr const char* kCountedStatus =
    "(i.status = 'VALIDATED' OR (i.status = 'STORNED' AND COALESCE((SELECT MIN(s.issue_date) "
    "FROM invoices s INDEXED BY idx_invoices_storno_of WHERE s.storno_of_invoice_id = i.id AND "
    "s.status IN ('VALIDATED','STORNED')) > ?3, 0)))";
constexpr const char* kReceivedCashVat =
    "( (?4 = 1 AND (?5 IS NULL OR ri.issue_date >= ?5) AND (?6 IS NULL OR ri.issue_date <= ?6)) "
    "OR EXISTS (SELECT 1 FROM contacts c WHERE c.company_id = ri.company_id AND "
    "REPLACE(UPPER(TRIM(c.cui)),'RO','') = REPLACE(UPPER(TRIM(ri.issuer_cui)),'RO','') AND "
    "c.cash_vat = 1) )";

constexpr const char* kPeriodTotalsWindow =
    "SELECT cash_vat, cash_vat_start, cash_vat_end FROM companies WHERE id = ?1 LIMIT 1";
constexpr const char* kSupplierCashVat =
    "SELECT EXISTS(SELECT 1 FROM contacts WHERE company_id = ?1 AND cash_vat = 1)";
constexpr const char* kPeriodTotalsIssued =
    "SELECT l.vat_amount, COALESCE(i.currency,'RON') as currency, i.exchange_rate, "
    "i.full_number FROM invoice_line_items l JOIN invoices i ON i.id = l.invoice_id WHERE "
    "i.company_id = ?1 "
    "AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3";
// The advance VAT a final invoice of the period settles: collected on the advance, it is
// taken back here, as the ledger's settlement note does, in lei at the advance's own rate.
// Under cash VAT a standard-rated final invoice is counted as it is paid, and its payments
// already leave the advance out.
constexpr const char* kSettledAdvanceVat =
    "SELECT s.advance_vat, COALESCE(a.currency,'RON'), a.exchange_rate, a.full_number, "
    "COALESCE((SELECT TRIM(l.vat_category) FROM invoice_line_items l WHERE l.invoice_id = a.id "
    "AND CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER BY l.position LIMIT "
    "1), 'S'), i.issue_date FROM "
    "advance_invoice_settlements s JOIN invoices i ON i.id = s.final_invoice_id JOIN invoices a "
    "ON a.id = s.advance_invoice_id WHERE s.company_id = ?1 AND i.issue_date >= ?2 AND "
    "i.issue_date <= ?3 AND i.status IN ('VALIDATED','STORNED')";
// The same on the purchase side: a supplier's final invoice of the period settling our
// advance takes back the VAT deducted on the advance. Advances taxed by reverse charge close
// on the final invoice and are left out, as the ledger leaves them.
// Under cash VAT (the company's or the supplier's) a standard-rated final invoice is counted
// as it is paid, and its payments already leave the advance out.
constexpr const char* kSettledReceivedAdvanceVat =
    "SELECT s.advance_vat, COALESCE(a.currency,'RON'), a.exchange_rate, "
    "COALESCE(a.number, a.id), COALESCE((SELECT TRIM(vl.vat_category) FROM "
    "received_invoice_vat_lines vl WHERE vl.received_invoice_id = a.id AND CAST(vl.vat_rate AS "
    "REAL) = CAST(s.advance_vat_rate AS REAL) LIMIT 1), 'S') = 'S' AND ( (?4 = 1 AND (?5 IS NULL "
    "OR ri.issue_date >= ?5) AND (?6 IS NULL OR ri.issue_date <= ?6)) OR EXISTS (SELECT 1 FROM "
    "contacts c WHERE c.company_id = ri.company_id AND REPLACE(UPPER(TRIM(c.cui)),'RO','') = "
    "REPLACE(UPPER(TRIM(ri.issuer_cui)),'RO','') AND c.cash_vat = 1) ) "
    "FROM advance_received_settlements s JOIN received_invoices ri ON "
    "ri.id = s.final_received_id JOIN received_invoices a ON a.id = s.advance_received_id WHERE "
    "s.company_id = ?1 AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != "
    "'REJECTED' AND NOT EXISTS (SELECT 1 FROM received_invoice_vat_lines vl WHERE "
    "vl.received_invoice_id = s.advance_received_id AND vl.vat_category IN ('AE','K'))";
constexpr const char* kPeriodTotalsReceived =
    "SELECT vl.vat_amount, vl.vat_category, COALESCE(ri.currency,'RON') as currency, "
    "ri.exchange_rate, vl.base_amount, vl.vat_rate, ri.issue_date, ri.id, "
    "COALESCE(ri.number, ri.id) "
    "FROM received_invoice_vat_lines vl JOIN received_invoices ri ON ri.id = "
    "vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED'";
constexpr const char* kPeriodTotalsIssuedCandidates =
    "SELECT DISTINCT i.id, COALESCE(i.currency,'RON') AS currency, i.exchange_rate, "
    "i.full_number FROM payments p JOIN invoices i ON i.id = p.invoice_id WHERE p.company_id = ?1 "
    "AND substr(p.paid_at,1,10) "
    ">= ?2 AND substr(p.paid_at,1,10) <= ?3 AND ";
// The lines and the payments of all candidates at once, each row with its candidate's
// place in the list (?1, a JSON array of ids).
constexpr const char* kIssuedLines =
    "SELECT c.key, l.vat_category, l.vat_rate, l.subtotal_amount, l.vat_amount FROM "
    "json_each(?1) c JOIN invoice_line_items l ON l.invoice_id = c.value";
constexpr const char* kIssuedPayments =
    "SELECT c.key, p.amount, p.paid_at FROM json_each(?1) c JOIN payments p ON p.invoice_id = "
    "c.value WHERE substr(p.paid_at,1,10) <= ?2 ORDER BY c.key, p.paid_at, p.id";
constexpr const char* kPeriodTotalsReceivedCandidates =
    "SELECT DISTINCT ri.id, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate, "
    "COALESCE(ri.number, ri.id) FROM received_invoice_payments "
    "rp JOIN received_invoices ri ON ri.id = rp.received_invoice_id "
    "WHERE rp.company_id = ?1 AND substr(rp.paid_at,1,10) >= ?2 AND substr(rp.paid_at,1,10) <= "
    "?3 AND ri.status != 'REJECTED' AND ";
constexpr const char* kReceivedLines =
    "SELECT c.key, vl.vat_category, vl.vat_rate, vl.base_amount, vl.vat_amount FROM "
    "json_each(?1) c JOIN received_invoice_vat_lines vl ON vl.received_invoice_id = c.value";
constexpr const char* kPeriodTotalsReceivedPayments =
    "SELECT c.key, rp.amount, rp.paid_at FROM json_each(?1) c JOIN received_invoice_payments rp "
    "ON rp.received_invoice_id = c.value WHERE substr(rp.paid_at,1,10) <= ?2 ORDER BY c.key, "
    "rp.paid_at, rp.id";
constexpr const char* kStornos =
    "SELECT id, storno_of_invoice_id, COALESCE(currency,'RON') AS currency, exchange_rate, "
    "issue_date, full_number FROM invoices WHERE company_id = ?1 AND storno_of_invoice_id IS NOT "
    "NULL AND "
    "status IN ('VALIDATED','STORNED') AND issue_date >= ?2 AND issue_date <= ?3 AND "
    "CAST(total_amount AS REAL) < 0";

Decimal to_lei(const Statement& st, int amount_column, int currency_column, int rate_column,
               const std::string& document) {
  return declared_lei(declared_money(st.text(amount_column), document), st.text(currency_column),
                      usable_rate(st, rate_column), document);
}

struct Candidate {
  std::string id, currency;
  std::optional<Decimal> rate;
  std::string label;
};

Decimal to_lei_value(const Decimal& amount, const Candidate& c) {
  return declared_lei(amount, c.currency, c.rate, c.label);
}

// The base and VAT that the payments of the period make due (or deductible) on the
// candidates' standard-rated lines, shared out by the cumulative cash-VAT allocation.
// A final invoice's settled advances come off what its payments share out, as the ledger's
// payment notes take them off; `received`: the candidates are the suppliers' invoices.
CashVatRows rows_at_payment(Pool& pool, const std::vector<Candidate>& candidates,
                            const char* lines_sql, const char* payments_sql, std::string_view from,
                            std::string_view to, bool received) {
  struct Cents {
    Decimal rate;
    std::int64_t base = 0, vat = 0;
  };
  struct Document {
    std::map<std::int64_t, RateLine> groups;
    std::map<std::int64_t, Decimal> group_rates;
    std::int64_t total = 0;
    std::vector<RateLine> lines;
  };
  if (candidates.empty()) return {};
  util::Json ids = util::Json::array();
  for (const auto& c : candidates) ids.push_back(c.id);
  const std::string id_list = ids.dump();
  std::vector<Document> docs(candidates.size());
  const auto place = [&](const Statement& st) {
    const std::int64_t k = st.int64(0);
    return k >= 0 && static_cast<std::size_t>(k) < docs.size() ? static_cast<std::size_t>(k)
                                                               : docs.size();
  };
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(lines_sql);
    st.bind(1, id_list);
    while (st.step()) {
      const std::size_t k = place(st);
      if (k == docs.size()) continue;
      const Candidate& c = candidates[k];
      Document& d = docs[k];
      const std::string category = st.is_null(1) ? "S" : util::trim(st.text(1));
      const Decimal base = to_lei_value(declared_money(st.text(3), c.label), c);
      const Decimal vat = to_lei_value(declared_money(st.text(4), c.label), c);
      d.total += bani(base);
      if (category != "K" && category != "AE") d.total += bani(vat);
      if (category != "S") continue;
      const Decimal rate = declared_money(st.text(2), c.label);
      const std::int64_t key = rate_key(rate);
      auto& g = d.groups[key];
      g.rate_key = key;
      g.base += bani(base);
      g.vat += bani(vat);
      d.group_rates.emplace(key, rate);
    }
  }
  for (std::size_t k = 0; k < docs.size(); ++k) {
    Document& d = docs[k];
    if (d.groups.empty()) continue;
    const SettledAdvances settled = settled_advances_of(*conn, candidates[k].id, received);
    d.total -= settled.gross;
    for (const auto& [key, off] : settled.by_key) {
      auto& g = d.groups[key];
      g.rate_key = key;
      g.base -= off.base;
      g.vat -= off.vat;
      d.group_rates.emplace(key, settled.rates.at(key));
    }
  }
  for (auto& d : docs)
    for (const auto& [key, g] : d.groups) d.lines.push_back(g);
  std::map<std::int64_t, Cents> sums;
  auto st = conn->prepare(payments_sql);
  st.bind(1, id_list).bind(2, to);
  std::size_t current = docs.size();
  std::int64_t prior = 0;
  while (st.step()) {
    const std::size_t k = place(st);
    if (k == docs.size()) continue;
    Document& d = docs[k];
    if (d.groups.empty() || d.total <= 0) continue;
    if (k != current) {
      current = k;
      prior = 0;
    }
    const Candidate& c = candidates[k];
    const std::int64_t paid = bani(to_lei_value(declared_money(st.text(1), c.label), c));
    if (paid <= 0) continue;
    const std::string date = st.text(2).substr(0, 10);
    if (date >= from && date <= to)
      for (const auto& share : allocate_signed_share(d.total, d.lines, prior, paid)) {
        if (share.base == 0 && share.vat == 0) continue;
        auto [it, fresh] = sums.try_emplace(share.rate_key);
        if (fresh) it->second.rate = d.group_rates[share.rate_key];
        it->second.base += share.base;
        it->second.vat += share.vat;
      }
    prior += paid;
  }
  CashVatRows out;
  for (const auto& [key, s] : sums)
    out[{key, "S"}] = {s.rate, Decimal::from_scaled(s.base, 2), Decimal::from_scaled(s.vat, 2)};
  return out;
}

std::vector<Candidate> candidates_of(Statement& st) {
  std::vector<Candidate> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), usable_rate(st, 2), st.text(3)});
  return out;
}

Decimal vat_of(const CashVatRows& rows) {
  Decimal sum;
  for (const auto& [key, row] : rows) sum += row.vat;
  return sum;
}

}  // namespace

ReceivedInvoiceCounts count_received_invoices(Pool& pool, std::string_view company_id,
                                              std::string_view from, std::string_view to) {
  ReceivedInvoiceCounts out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kReceivedCounts);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  if (st.step()) out = {st.int64(0), st.int64(1)};
  return out;
}

CashVatWindow load_cash_vat_window(Pool& pool, std::string_view company_id) {
  CashVatWindow w;
  auto conn = pool.acquire();
  auto st = conn->prepare(kPeriodTotalsWindow);
  st.bind(1, company_id);
  if (st.step()) {
    w.enabled = !st.is_null(0) && st.int64(0) != 0;
    w.start = st.optional_text(1);
    w.end = st.optional_text(2);
  }
  return w;
}

bool cash_vat_applies(Pool& pool, std::string_view company_id, bool company_enabled) {
  if (company_enabled) return true;
  auto conn = pool.acquire();
  auto st = conn->prepare(kSupplierCashVat);
  st.bind(1, company_id);
  return st.step() && st.int64(0) != 0;
}

CashVatRows issued_vat_due_at_payment(Pool& pool, std::string_view company_id,
                                      std::string_view from, std::string_view to,
                                      const CashVatWindow& w) {
  std::vector<Candidate> candidates;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(std::string(kPeriodTotalsIssuedCandidates) + kCountedStatus +
                            " AND CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR "
                            "i.issue_date >= ?4) AND (?5 IS NULL OR i.issue_date <= ?5)");
    st.bind(1, company_id).bind(2, from).bind(3, to).bind(4, w.start).bind(5, w.end);
    candidates = candidates_of(st);
    for (auto& c : candidates) c.label = issued_label(c.label);
  }
  return rows_at_payment(pool, candidates, kIssuedLines, kIssuedPayments, from, to, false);
}

CashVatRows received_vat_deductible_at_payment(Pool& pool, std::string_view company_id,
                                               std::string_view from, std::string_view to,
                                               const CashVatWindow& w) {
  std::vector<Candidate> candidates;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(std::string(kPeriodTotalsReceivedCandidates) + kReceivedCashVat);
    st.bind(1, company_id)
        .bind(2, from)
        .bind(3, to)
        .bind(4, w.enabled)
        .bind(5, w.start)
        .bind(6, w.end);
    candidates = candidates_of(st);
    for (auto& c : candidates) c.label = received_label(c.label);
  }
  return rows_at_payment(pool, candidates, kReceivedLines, kPeriodTotalsReceivedPayments, from, to,
                         true);
}

std::map<std::int64_t, Decimal> storno_cash_vat_corrections(Pool& pool, std::string_view company_id,
                                                            std::string_view from,
                                                            std::string_view to) {
  struct Storno {
    std::string id, storned, currency, date, number;
    std::optional<Decimal> rate;
  };
  std::vector<Storno> stornos;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kStornos);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      if (st.is_null(1)) continue;
      stornos.push_back(
          {st.text(0), st.text(1), st.text(2), st.text(4), st.text(5), usable_rate(st, 3)});
    }
  }
  std::map<std::int64_t, Decimal> out;
  for (const auto& s : stornos) {
    if (!is_lei(s.currency) && !s.rate)
      declared_lei(Decimal(), s.currency, s.rate, issued_label(s.number));
    const auto splits = compute_cash_vat_exigibility(pool, company_id, s.id, s.date, s.currency,
                                                     s.storned, from, to, s.rate);
    for (const auto& [key, split] : splits)
      if (!split.deferred.is_zero()) out[key] += split.deferred;
  }
  for (auto it = out.begin(); it != out.end();) it = it->second.is_zero() ? out.erase(it) : ++it;
  return out;
}

PeriodVatTotals sum_issued_received_vat(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to) {
  const CashVatWindow w = load_cash_vat_window(pool, company_id);
  const std::string deferred_issued =
      std::string(" AND NOT (TRIM(l.vat_category) = 'S' AND ") + kCountedStatus +
      " AND CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR i.issue_date >= ?4) AND "
      "(?5 IS NULL OR i.issue_date <= ?5))";
  Decimal collected, deductible;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(w.enabled ? std::string(kPeriodTotalsIssued) + deferred_issued
                                      : kPeriodTotalsIssued);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (w.enabled) st.bind(4, w.start).bind(5, w.end);
    while (st.step()) collected += to_lei(st, 0, 1, 2, issued_label(st.text(3)));
  }
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSettledAdvanceVat);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      if (st.text(4) == "S" && w.covers(st.text(5))) continue;
      collected -= to_lei(st, 0, 1, 2, issued_label(st.text(3)));
    }
  }
  if (w.enabled) {
    collected += vat_of(issued_vat_due_at_payment(pool, company_id, from, to, w));
    // A storno of a cash-VAT invoice takes back only the VAT that had become due.
    for (const auto& [key, v] : storno_cash_vat_corrections(pool, company_id, from, to))
      collected += v;
  }
  const bool applies = cash_vat_applies(pool, company_id, w.enabled);
  const std::string deferred_received =
      std::string(" AND NOT (TRIM(vl.vat_category) = 'S' AND ") + kReceivedCashVat + ")";
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(applies ? std::string(kPeriodTotalsReceived) + deferred_received
                                    : kPeriodTotalsReceived);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (applies) st.bind(4, w.enabled).bind(5, w.start).bind(6, w.end);
    while (st.step()) {
      // A foreign invoice without its rate has no lei value yet: the journal keeps it out
      // and lists it, and so do these totals; the returns refuse it by name.
      if (!is_lei(st.text(2)) && !usable_rate(st, 3)) continue;
      const std::string label = received_label(st.text(8));
      Decimal vat = to_lei(st, 0, 2, 3, label);
      const std::string category = st.text(1);
      if (const auto own = self_assess_vat(category, doc_rate(st.text(5), label),
                                           to_lei(st, 4, 2, 3, label), vat, st.text(6), label))
        vat = own->vat;
      deductible += vat;
      if (category == "K" || category == "AE") collected += vat;
    }
  }
  if (applies)
    deductible += vat_of(received_vat_deductible_at_payment(pool, company_id, from, to, w));
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSettledReceivedAdvanceVat);
    st.bind(1, company_id)
        .bind(2, from)
        .bind(3, to)
        .bind(4, w.enabled)
        .bind(5, w.start)
        .bind(6, w.end);
    while (st.step()) {
      if (st.int64(4) != 0) continue;
      // An advance still waiting for its rate is out of the journal, and so is its storno.
      if (!is_lei(st.text(1)) && !usable_rate(st, 2)) continue;
      deductible -= to_lei(st, 0, 1, 2, received_label(st.text(3)));
    }
  }
  // Two decimals always, 0.00 included: the figures are read as lei and bani.
  const auto lei = [](const Decimal& d) {
    return d.rescale(2, util::RoundingMode::HalfAwayFromZero);
  };
  return {lei(collected), lei(deductible)};
}

}  // namespace tovanel::db
