#include "db/gl/cash_vat.hpp"

#include <algorithm>
#include <limits>

#include "db/gl/amounts.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kVatByRate =
    "SELECT vat_category, vat_rate, vat_amount FROM invoice_line_items WHERE invoice_id = ?1 "
    "ORDER BY position, id";
constexpr const char* kCashVatVatLines =
    "SELECT vat_category, vat_rate, subtotal_amount, vat_amount FROM invoice_line_items "
    "WHERE invoice_id = ?1 ORDER BY position, id";
// The category is that of the advance's line at the settled rate.
constexpr const char* kSettledOn =
    "SELECT s.advance_base, s.advance_vat, s.advance_vat_rate, COALESCE(a.currency,'RON'), "
    "a.exchange_rate, COALESCE((SELECT TRIM(l.vat_category) FROM invoice_line_items l WHERE "
    "l.invoice_id = a.id AND CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER "
    "BY l.position LIMIT 1), 'S') FROM advance_invoice_settlements s JOIN invoices a ON a.id = "
    "s.advance_invoice_id WHERE s.company_id = (SELECT company_id FROM invoices WHERE id = ?1) "
    "AND s.final_invoice_id = ?1 ORDER BY s.id";
constexpr const char* kSettledOnReceived =
    "SELECT s.advance_base, s.advance_vat, s.advance_vat_rate, COALESCE(a.currency,'RON'), "
    "a.exchange_rate, COALESCE((SELECT TRIM(vl.vat_category) FROM received_invoice_vat_lines vl "
    "WHERE vl.received_invoice_id = a.id AND CAST(vl.vat_rate AS REAL) = "
    "CAST(s.advance_vat_rate AS REAL) LIMIT 1), 'S') FROM advance_received_settlements s JOIN "
    "received_invoices a ON a.id = s.advance_received_id WHERE s.company_id = (SELECT "
    "company_id FROM received_invoices WHERE id = ?1) AND s.final_received_id = ?1 AND NOT "
    "EXISTS (SELECT 1 FROM received_invoice_vat_lines vl WHERE vl.received_invoice_id = "
    "s.advance_received_id AND vl.vat_category IN ('AE','K')) ORDER BY s.id";
constexpr const char* kPriorPayments =
    "SELECT amount FROM payments WHERE invoice_id = ?1 AND (substr(paid_at,1,10) < "
    "substr(?2,1,10) OR (substr(paid_at,1,10) = substr(?2,1,10) AND id < ?3)) ORDER BY id";
constexpr const char* kStorned =
    "SELECT issue_date, COALESCE(status,'') AS status, COALESCE(currency,'RON') AS currency, "
    "exchange_rate FROM invoices WHERE id = ?1";
constexpr const char* kDeferredPosted =
    "SELECT COUNT(*) FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
    "WHERE j.company_id = ?1 AND j.source_type = 'INVOICE' AND j.source_id = ?2 "
    "AND e.account_code = '4428' AND CAST(e.credit AS REAL) > 0";
constexpr const char* kPaymentsUpTo =
    "SELECT id, paid_at, amount FROM payments WHERE invoice_id = ?1 AND substr(paid_at,1,10) "
    "<= substr(?2,1,10) ORDER BY paid_at, id";

std::int64_t sat_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_mul_overflow(a, b, &out))
    return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
  return out;
}

std::int64_t rounded_quotient(std::int64_t n, std::int64_t total) {
  const std::int64_t half = total / 2;
  if (n >= 0) return (n + half) / total;  // n is below total × line amount, no overflow in practice
  return -((half - n) / total);
}

std::string category_of(const Statement& st, int column) {
  if (st.is_null(column)) return "S";
  return util::trim(st.text(column));
}

std::string invoice_label(std::string_view id) { return "factura " + std::string(id); }

}  // namespace

std::vector<PaidShare> allocate_paid_share(std::int64_t total, const std::vector<RateLine>& lines,
                                           std::int64_t prior, std::int64_t paid) {
  std::vector<PaidShare> out;
  out.reserve(lines.size());
  if (total < 1 || paid < 1) {
    for (const auto& l : lines) out.push_back({l.rate_key, 0, 0});
    return out;
  }
  const std::int64_t lo = std::clamp<std::int64_t>(prior, 0, total);
  std::int64_t sum;
  if (__builtin_add_overflow(prior, paid, &sum)) sum = std::numeric_limits<std::int64_t>::max();
  const std::int64_t hi = std::clamp<std::int64_t>(sum, 0, total);
  auto share = [&](std::int64_t amount) {
    const std::int64_t d =
        rounded_quotient(sat_mul(amount, hi), total) - rounded_quotient(sat_mul(amount, lo), total);
    return d > 0 ? d : 0;
  };
  for (const auto& l : lines) out.push_back({l.rate_key, share(l.base), share(l.vat)});
  return out;
}

std::vector<PaidShare> allocate_signed_share(std::int64_t total, const std::vector<RateLine>& lines,
                                             std::int64_t prior, std::int64_t paid) {
  std::vector<RateLine> whole = lines;
  for (auto& l : whole) {
    l.base = l.base < 0 ? -l.base : l.base;
    l.vat = l.vat < 0 ? -l.vat : l.vat;
  }
  std::vector<PaidShare> out = allocate_paid_share(total, whole, prior, paid);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (lines[i].base < 0) out[i].base = -out[i].base;
    if (lines[i].vat < 0) out[i].vat = -out[i].vat;
  }
  return out;
}

SettledAdvances settled_advances_of(Connection& conn, std::string_view invoice_id, bool received) {
  SettledAdvances out;
  const std::string label = "regularizarea de avans a facturii " + std::string(invoice_id);
  auto st = conn.cached(received ? kSettledOnReceived : kSettledOn);
  st.bind(1, invoice_id);
  while (st.step()) {
    const std::string currency = st.text(3);
    const auto fx = usable_rate(st, 4);
    if (received && !is_lei(currency) && !fx) continue;
    const Decimal base = lei_value(doc_money(st.text(0), label), currency, fx);
    const Decimal vat = lei_value(doc_money(st.text(1), label), currency, fx);
    out.gross += bani(base) + bani(vat);
    if ((st.is_null(5) ? "S" : st.text(5)) != "S") continue;
    const Decimal rate = doc_rate(st.text(2), label);
    const std::int64_t key = rate_key(rate);
    RateLine& line = out.by_key[key];
    line.rate_key = key;
    line.base += bani(base);
    line.vat += bani(vat);
    out.rates.emplace(key, rate);
  }
  return out;
}

std::map<std::int64_t, Decimal> invoice_vat_by_rate(Connection& conn, std::string_view invoice_id,
                                                    std::string_view currency,
                                                    const std::optional<Decimal>& rate) {
  const std::string label = invoice_label(invoice_id);
  auto st = conn.cached(kVatByRate);
  st.bind(1, invoice_id);
  std::map<std::int64_t, Decimal> out;
  while (st.step()) {
    if (category_of(st, 0) != "S") continue;
    const auto key = rate_key(doc_rate(st.text(1), label));
    out[key] += lei_value(doc_money(st.text(2), label), currency, rate);
  }
  return out;
}

std::vector<VatShare> invoice_vat_lines(Connection& conn, std::string_view invoice_id,
                                        std::string_view payment_id, std::string_view paid_at,
                                        std::string_view currency,
                                        const std::optional<Decimal>& rate,
                                        const Decimal& paid_lei) {
  const std::string label = invoice_label(invoice_id);
  std::int64_t total = 0;
  std::map<std::int64_t, std::pair<Decimal, RateLine>> keys;
  {
    auto st = conn.cached(kCashVatVatLines);
    st.bind(1, invoice_id);
    while (st.step()) {
      const std::string category = category_of(st, 0);
      const Decimal base = lei_value(doc_money(st.text(2), label), currency, rate);
      const Decimal vat = lei_value(doc_money(st.text(3), label), currency, rate);
      total += bani(base);
      if (category != "K" && category != "AE") total += bani(vat);
      if (category != "S") continue;
      const Decimal r = doc_rate(st.text(1), label);
      auto [it, fresh] = keys.try_emplace(rate_key(r), r, RateLine{rate_key(r), 0, 0});
      it->second.second.base += bani(base);
      it->second.second.vat += bani(vat);
    }
  }
  if (keys.empty()) return {};
  const SettledAdvances settled = settled_advances_of(conn, invoice_id);
  total -= settled.gross;
  for (const auto& [key, off] : settled.by_key) {
    auto it = keys.try_emplace(key, settled.rates.at(key), RateLine{key, 0, 0}).first;
    it->second.second.base -= off.base;
    it->second.second.vat -= off.vat;
  }
  if (total < 1) return {};
  std::vector<RateLine> lines;
  for (const auto& [key, entry] : keys) lines.push_back(entry.second);
  std::int64_t prior = 0;
  {
    auto st = conn.cached(kPriorPayments);
    st.bind(1, invoice_id).bind(2, paid_at).bind(3, payment_id);
    while (st.step()) {
      const auto b = bani(lei_value(doc_money(st.text(0), label), currency, rate));
      if (b > 0) prior += b;
    }
  }
  std::vector<VatShare> out;
  for (const auto& s : allocate_signed_share(total, lines, prior, bani(paid_lei))) {
    if (s.vat == 0) continue;
    out.push_back({keys.at(s.rate_key).first, Decimal::from_scaled(s.vat, 2)});
  }
  return out;
}

std::map<std::int64_t, CashVatSplit> compute_cash_vat_exigibility(
    Connection& conn, std::string_view company_id, std::string_view storno_id,
    std::string_view storno_date, std::string_view storno_currency, std::string_view storned_id,
    std::string_view period_from, std::string_view period_to,
    const std::optional<Decimal>& storno_rate) {
  std::string currency;
  std::optional<Decimal> rate;
  {
    auto st = conn.prepare(kStorned);
    st.bind(1, storned_id);
    if (!st.step()) return {};
    const std::string issue = st.text(0);
    if (st.text(1) == "STORNED" && issue >= period_from && issue <= period_to) return {};
    currency = st.is_null(2) ? "RON" : st.text(2);
    rate = usable_rate(st, 3);
    auto count = conn.prepare(kDeferredPosted);
    count.bind(1, company_id).bind(2, storned_id);
    count.step();
    if (count.int64(0) == 0) return {};
  }
  // What the settled advances took off the deferred VAT is no longer there to reverse.
  auto due_by_rate = invoice_vat_by_rate(conn, storned_id, currency, rate);
  for (const auto& [key, off] : settled_advances_of(conn, storned_id).by_key)
    due_by_rate[key] -= Decimal::from_scaled(off.vat, 2);
  struct Payment {
    std::string id, paid_at, amount;
  };
  std::vector<Payment> payments;
  {
    auto st = conn.prepare(kPaymentsUpTo);
    st.bind(1, storned_id).bind(2, storno_date);
    while (st.step()) payments.push_back({st.text(0), st.text(1), st.text(2)});
  }
  std::map<std::int64_t, Decimal> paid;
  for (const auto& p : payments) {
    const Decimal lei = lei_value(doc_money(p.amount, "plata " + p.id), currency, rate);
    if (!(lei > 0)) continue;
    for (const auto& share :
         invoice_vat_lines(conn, storned_id, p.id, p.paid_at, currency, rate, lei))
      paid[rate_key(share.rate)] += share.vat;
  }
  std::map<std::int64_t, CashVatSplit> out;
  for (const auto& [key, vat] :
       invoice_vat_by_rate(conn, storno_id, storno_currency, storno_rate)) {
    if (vat.is_zero()) continue;
    auto a = due_by_rate.find(key);
    if (a == due_by_rate.end() || a->second.is_zero()) continue;
    Decimal unpaid = a->second - (paid.count(key) ? paid[key] : Decimal());
    if (unpaid.is_negative()) unpaid = Decimal();
    const Decimal whole = vat.abs();
    const Decimal deferred = std::min(whole, unpaid);
    out[key] = {whole - deferred, deferred};
  }
  return out;
}

std::map<std::int64_t, CashVatSplit> compute_cash_vat_exigibility(
    Pool& pool, std::string_view company_id, std::string_view storno_id,
    std::string_view storno_date, std::string_view storno_currency, std::string_view storned_id,
    std::string_view period_from, std::string_view period_to,
    const std::optional<Decimal>& storno_rate) {
  auto conn = pool.acquire();
  return compute_cash_vat_exigibility(*conn, company_id, storno_id, storno_date, storno_currency,
                                      storned_id, period_from, period_to, storno_rate);
}

}  // namespace tovanel::db
