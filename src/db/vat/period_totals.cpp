#include "db/vat/period_totals.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/gl/amounts.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/vat/self_assessment.hpp"
#include "util/text.hpp"

namespace tovanel::db::vat {
namespace {

using util::Decimal;

struct Window {
  bool enabled = false;
  std::optional<std::string> start, end;
};

// An invoice counts as deferrable while VALIDATED, or STORNED only by a storno after the
// period end (?3).
constexpr const char* kCountedStatus =
    "(i.status = 'VALIDATED' OR (i.status = 'STORNED' AND COALESCE((SELECT MIN(s.issue_date) "
    "FROM invoices s WHERE s.storno_of_invoice_id = i.id AND s.status IN "
    "('VALIDATED','STORNED')) > ?3, 0)))";
constexpr const char* kReceivedCashVat =
    "( (?4 = 1 AND (?5 IS NULL OR ri.issue_date >= ?5) AND (?6 IS NULL OR ri.issue_date <= ?6)) "
    "OR EXISTS (SELECT 1 FROM contacts c WHERE c.company_id = ri.company_id AND "
    "REPLACE(UPPER(TRIM(c.cui)),'RO','') = REPLACE(UPPER(TRIM(ri.issuer_cui)),'RO','') AND "
    "c.cash_vat = 1) )";

constexpr const char* kWindow =
    "SELECT cash_vat, cash_vat_start, cash_vat_end FROM companies WHERE id = ?1 LIMIT 1";
constexpr const char* kSupplierCashVat =
    "SELECT EXISTS(SELECT 1 FROM contacts WHERE company_id = ?1 AND cash_vat = 1)";
constexpr const char* kIssued =
    "SELECT l.vat_amount, COALESCE(i.currency,'RON') as currency, i.exchange_rate "
    "FROM invoice_line_items l JOIN invoices i ON i.id = l.invoice_id WHERE i.company_id = ?1 "
    "AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3";
// The advance VAT a final invoice of the period settles: collected on the advance, it is
// taken back here, as the ledger's settlement note does.
constexpr const char* kSettledAdvanceVat =
    "SELECT s.advance_vat FROM advance_invoice_settlements s JOIN invoices i ON i.id = "
    "s.final_invoice_id WHERE s.company_id = ?1 AND i.issue_date >= ?2 AND i.issue_date <= ?3 "
    "AND i.status IN ('VALIDATED','STORNED')";
constexpr const char* kReceived =
    "SELECT vl.vat_amount, vl.vat_category, COALESCE(ri.currency,'RON') as currency, "
    "ri.exchange_rate, vl.base_amount, vl.vat_rate, ri.issue_date, ri.id "
    "FROM received_invoice_vat_lines vl JOIN received_invoices ri ON ri.id = "
    "vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED'";
constexpr const char* kIssuedCandidates =
    "SELECT DISTINCT i.id, COALESCE(i.currency,'RON') AS currency, i.exchange_rate FROM payments "
    "p JOIN invoices i ON i.id = p.invoice_id WHERE p.company_id = ?1 AND substr(p.paid_at,1,10) "
    ">= ?2 AND substr(p.paid_at,1,10) <= ?3 AND ";
constexpr const char* kIssuedLines =
    "SELECT vat_category, vat_rate, subtotal_amount, vat_amount FROM invoice_line_items WHERE "
    "invoice_id = ?1";
constexpr const char* kIssuedPayments =
    "SELECT amount, paid_at FROM payments WHERE invoice_id = ?1 AND substr(paid_at,1,10) <= ?2 "
    "ORDER BY paid_at, id";
constexpr const char* kReceivedCandidates =
    "SELECT DISTINCT ri.id, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate FROM "
    "received_invoice_payments rp JOIN received_invoices ri ON ri.id = rp.received_invoice_id "
    "WHERE rp.company_id = ?1 AND substr(rp.paid_at,1,10) >= ?2 AND substr(rp.paid_at,1,10) <= "
    "?3 AND ri.status != 'REJECTED' AND ";
constexpr const char* kReceivedLines =
    "SELECT vat_category, vat_rate, base_amount, vat_amount FROM received_invoice_vat_lines "
    "WHERE received_invoice_id = ?1";
constexpr const char* kReceivedPayments =
    "SELECT amount, paid_at FROM received_invoice_payments WHERE received_invoice_id = ?1 AND "
    "substr(paid_at,1,10) <= ?2 ORDER BY paid_at, id";
constexpr const char* kStornos =
    "SELECT id, storno_of_invoice_id, COALESCE(currency,'RON') AS currency, exchange_rate, "
    "issue_date FROM invoices WHERE company_id = ?1 AND storno_of_invoice_id IS NOT NULL AND "
    "status IN ('VALIDATED','STORNED') AND issue_date >= ?2 AND issue_date <= ?3 AND "
    "CAST(total_amount AS REAL) < 0";

// Unreadable amounts count as 0 here, as the VAT return counts them.
Decimal amount_of(const Statement& st, int column) {
  const std::string t = util::trim(st.text(column));
  if (t.empty()) return {};
  return Decimal::parse_with_exponent(t).value_or(Decimal());
}

Decimal to_lei(const Statement& st, int amount_column, int currency_column, int rate_column) {
  return gl::lei_value(amount_of(st, amount_column), st.text(currency_column),
                       gl::usable_rate(st, rate_column));
}

Window load_window(Pool& pool, std::string_view company_id) {
  Window w;
  auto conn = pool.acquire();
  auto st = conn->prepare(kWindow);
  st.bind(1, company_id);
  if (st.step()) {
    w.enabled = !st.is_null(0) && st.int64(0) != 0;
    w.start = st.optional_text(1);
    w.end = st.optional_text(2);
  }
  return w;
}

bool cash_vat_applies(Pool& pool, std::string_view company_id, bool enabled) {
  if (enabled) return true;
  auto conn = pool.acquire();
  auto st = conn->prepare(kSupplierCashVat);
  st.bind(1, company_id);
  return st.step() && st.int64(0) != 0;
}

struct Candidate {
  std::string id, currency;
  std::optional<Decimal> rate;
};

// The VAT that the payments of the period make due (or deductible) on the candidates'
// standard-rated lines, shared out by the cumulative cash-VAT allocation.
Decimal vat_at_payment(Pool& pool, std::vector<Candidate> candidates, const char* lines_sql,
                       const char* payments_sql, std::string_view from, std::string_view to) {
  std::int64_t vat_cents = 0;
  auto conn = pool.acquire();
  for (const auto& c : candidates) {
    std::map<std::int64_t, gl::RateLine> groups;
    std::int64_t total = 0;
    {
      auto st = conn->prepare(lines_sql);
      st.bind(1, c.id);
      while (st.step()) {
        const std::string category = st.is_null(0) ? "S" : util::trim(st.text(0));
        const Decimal base = gl::lei_value(amount_of(st, 2), c.currency, c.rate);
        const Decimal vat = gl::lei_value(amount_of(st, 3), c.currency, c.rate);
        total += gl::bani(base);
        if (category != "K" && category != "AE") total += gl::bani(vat);
        if (category != "S") continue;
        const std::int64_t key = gl::rate_key(amount_of(st, 1));
        auto& g = groups[key];
        g.rate_key = key;
        g.base += gl::bani(base);
        g.vat += gl::bani(vat);
      }
    }
    if (groups.empty() || total <= 0) continue;
    std::vector<gl::RateLine> lines;
    for (const auto& [key, g] : groups) lines.push_back(g);
    auto st = conn->prepare(payments_sql);
    st.bind(1, c.id).bind(2, to);
    std::int64_t prior = 0;
    while (st.step()) {
      const std::int64_t paid = gl::bani(gl::lei_value(amount_of(st, 0), c.currency, c.rate));
      if (paid <= 0) continue;
      const std::string paid_at = st.text(1);
      const std::string date = paid_at.substr(0, 10);
      if (date >= from && date <= to)
        for (const auto& share : gl::allocate_paid_share(total, lines, prior, paid))
          vat_cents += share.vat;
      prior += paid;
    }
  }
  return Decimal::from_scaled(vat_cents, 2);
}

std::vector<Candidate> candidates_of(Statement& st) {
  std::vector<Candidate> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), gl::usable_rate(st, 2)});
  return out;
}

}  // namespace

PeriodVatTotals sum_issued_received_vat(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to) {
  const Window w = load_window(pool, company_id);
  const std::string deferred_issued =
      std::string(" AND NOT (TRIM(l.vat_category) = 'S' AND ") + kCountedStatus +
      " AND CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR i.issue_date >= ?4) AND "
      "(?5 IS NULL OR i.issue_date <= ?5))";
  Decimal collected, deductible;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(w.enabled ? std::string(kIssued) + deferred_issued : kIssued);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (w.enabled) st.bind(4, w.start).bind(5, w.end);
    while (st.step()) collected += to_lei(st, 0, 1, 2);
  }
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSettledAdvanceVat);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) collected -= amount_of(st, 0);
  }
  if (w.enabled) {
    std::vector<Candidate> candidates;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(std::string(kIssuedCandidates) + kCountedStatus +
                              " AND CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR "
                              "i.issue_date >= ?4) AND (?5 IS NULL OR i.issue_date <= ?5)");
      st.bind(1, company_id).bind(2, from).bind(3, to).bind(4, w.start).bind(5, w.end);
      candidates = candidates_of(st);
    }
    collected +=
        vat_at_payment(pool, std::move(candidates), kIssuedLines, kIssuedPayments, from, to);
    // A storno of a cash-VAT invoice takes back only the VAT that had become due.
    struct Storno {
      std::string id, storned, currency, date;
      std::optional<Decimal> rate;
    };
    std::vector<Storno> stornos;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(kStornos);
      st.bind(1, company_id).bind(2, from).bind(3, to);
      while (st.step()) {
        if (st.is_null(1)) continue;
        stornos.push_back({st.text(0), st.text(1), st.text(2), st.text(4), gl::usable_rate(st, 3)});
      }
    }
    for (const auto& s : stornos) {
      const auto splits = gl::compute_cash_vat_exigibility(pool, company_id, s.id, s.date,
                                                           s.currency, s.storned, from, to, s.rate);
      for (const auto& [key, split] : splits) collected += split.deferred;
    }
  }
  const bool applies = cash_vat_applies(pool, company_id, w.enabled);
  const std::string deferred_received =
      std::string(" AND NOT (TRIM(vl.vat_category) = 'S' AND ") + kReceivedCashVat + ")";
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(applies ? std::string(kReceived) + deferred_received : kReceived);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (applies) st.bind(4, w.enabled).bind(5, w.start).bind(6, w.end);
    while (st.step()) {
      // A foreign invoice without its rate has no lei value yet; the journal waits too.
      if (!gl::is_lei(st.text(2)) && !gl::usable_rate(st, 3)) continue;
      Decimal vat = to_lei(st, 0, 2, 3);
      const std::string category = st.text(1);
      if (const auto own = self_assess_vat(category, amount_of(st, 5), to_lei(st, 4, 2, 3), vat,
                                           st.text(6), "factura primită " + st.text(7)))
        vat = own->vat;
      deductible += vat;
      if (category == "K" || category == "AE") collected += vat;
    }
  }
  if (applies) {
    std::vector<Candidate> candidates;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(std::string(kReceivedCandidates) + kReceivedCashVat);
      st.bind(1, company_id)
          .bind(2, from)
          .bind(3, to)
          .bind(4, w.enabled)
          .bind(5, w.start)
          .bind(6, w.end);
      candidates = candidates_of(st);
    }
    deductible +=
        vat_at_payment(pool, std::move(candidates), kReceivedLines, kReceivedPayments, from, to);
  }
  // Two decimals always, 0.00 included: the figures are read as lei and bani.
  const auto lei = [](const Decimal& d) {
    return d.rescale(2, util::RoundingMode::HalfAwayFromZero);
  };
  return {lei(collected), lei(deductible)};
}

}  // namespace tovanel::db::vat
