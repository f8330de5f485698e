#include "db/declarations/d300_data.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "db/declarations/vat/declared_amounts.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/self_assessment.hpp"
#include "db/pool/period_parts.hpp"
#include "error/app_error.hpp"
#include "util/cores.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kD300DataBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";

constexpr const char* kD300DataCompany = "SELECT cui FROM companies WHERE id = ?1 LIMIT 1";
constexpr const char* kInvoiceCount =
    "SELECT COUNT(*) as cnt FROM invoices WHERE status IN ('VALIDATED','STORNED') AND "
    "issue_date >= ?1 AND issue_date <= ?2 AND company_id = ?3";
constexpr const char* kD300DataSales =
    "SELECT l.vat_rate, l.vat_category, COALESCE(l.revenue_kind,'goods') AS revenue_kind, "
    "l.subtotal_amount, l.vat_amount, COALESCE(i.currency, 'RON') AS currency, "
    "i.exchange_rate, i.full_number, i.id, COALESCE(c.cui, ''), COALESCE(c.country, '') FROM "
    "invoice_line_items l JOIN invoices i ON i.id = l.invoice_id LEFT JOIN contacts c ON c.id = "
    "i.contact_id WHERE i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?1 AND "
    "i.issue_date <= ?2 AND i.company_id = ?3";
// Standard-rated lines whose VAT is due only when paid (?2 the period end). The stornos are
// found by the invoice they cancel, never by walking the issue-date index.
constexpr const char* kSalesDeferred =
    " AND NOT (TRIM(l.vat_category) = 'S' AND (i.status = 'VALIDATED' OR (i.status = "
    "'STORNED' AND COALESCE((SELECT MIN(s.issue_date) FROM invoices s INDEXED BY "
    "idx_invoices_storno_of WHERE s.storno_of_invoice_id = i.id AND s.status IN "
    "('VALIDATED','STORNED')) > ?2, 0))) AND "
    "CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR i.issue_date >= ?4) AND (?5 IS NULL "
    "OR i.issue_date <= ?5))";
// The advances a final invoice of the period settles, in the advance's currency and at its
// rate, with the category of the advance's line at that rate. Their VAT was due when the
// advance was cashed: the final invoice declares only what it adds.
constexpr const char* kD300SettledAdvances =
    "SELECT s.advance_base, s.advance_vat, s.advance_vat_rate, COALESCE(a.currency,'RON'), "
    "a.exchange_rate, a.full_number, COALESCE((SELECT TRIM(l.vat_category) FROM "
    "invoice_line_items l WHERE l.invoice_id = a.id AND CAST(l.vat_rate AS REAL) = "
    "CAST(s.advance_vat_rate AS REAL) ORDER BY l.position LIMIT 1), 'S'), i.issue_date "
    "FROM advance_invoice_settlements s JOIN invoices i ON "
    "i.id = s.final_invoice_id JOIN invoices a ON a.id = s.advance_invoice_id WHERE "
    "s.company_id = ?1 AND i.issue_date >= ?2 AND i.issue_date <= ?3 AND i.status IN "
    "('VALIDATED','STORNED')";
// The same on the purchase side: a supplier's final invoice of the period settling our
// advance takes back what was deducted on the advance. Advances taxed by reverse charge
// close on the final invoice and are left out.
constexpr const char* kD300SettledReceivedAdvances =
    "SELECT s.advance_base, s.advance_vat, s.advance_vat_rate, COALESCE(a.currency,'RON'), "
    "a.exchange_rate, COALESCE(a.number, a.id), COALESCE((SELECT TRIM(vl.vat_category) FROM "
    "received_invoice_vat_lines vl WHERE vl.received_invoice_id = a.id AND CAST(vl.vat_rate AS "
    "REAL) = CAST(s.advance_vat_rate AS REAL) LIMIT 1), 'S'), ri.id FROM "
    "advance_received_settlements "
    "s JOIN received_invoices ri ON ri.id = s.final_received_id JOIN received_invoices a ON a.id "
    "= s.advance_received_id WHERE s.company_id = ?1 AND ri.issue_date >= ?2 AND ri.issue_date "
    "<= ?3 AND ri.status != 'REJECTED' AND NOT EXISTS (SELECT 1 FROM received_invoice_vat_lines "
    "vl WHERE vl.received_invoice_id = s.advance_received_id AND vl.vat_category IN ('AE','K'))";
// Whether the final received invoice (ri) is under cash VAT, the company's (?4 to ?6) or its
// supplier's: its payments then leave the advance out.
constexpr const char* kFinalReceivedDeferred =
    "( (?4 = 1 AND (?5 IS NULL OR ri.issue_date >= ?5) AND (?6 IS NULL OR ri.issue_date <= ?6)) "
    "OR EXISTS (SELECT 1 FROM contacts c WHERE c.company_id = ri.company_id AND "
    "REPLACE(UPPER(TRIM(c.cui)),'RO','') = REPLACE(UPPER(TRIM(ri.issuer_cui)),'RO','') AND "
    "c.cash_vat = 1) )";
// Posted Z reports of the period: receipt sales are taxable supplies of their date.
constexpr const char* kD300ZReports =
    "SELECT id, nr_z, serie_casa FROM fiscal_receipts WHERE company_id = ?1 AND status = "
    "'POSTED' AND report_date >= ?2 AND report_date <= ?3 ORDER BY report_date, id";
constexpr const char* kD300DataPurchases =
    "SELECT vl.vat_rate, vl.vat_category, vl.base_amount, vl.vat_amount, COALESCE(ri.currency, "
    "'RON') AS currency, ri.exchange_rate, ri.intra_eu_kind, "
    "COALESCE(ri.number, ri.id), ri.issue_date, ri.issuer_cui FROM received_invoice_vat_lines vl "
    "JOIN received_invoices ri ON "
    "ri.id = vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED'";
constexpr const char* kPurchasesDeferred =
    " AND NOT (TRIM(vl.vat_category) = 'S' AND ( (?4 = 1 AND (?5 IS NULL OR ri.issue_date >= "
    "?5) AND (?6 IS NULL OR ri.issue_date <= ?6)) OR EXISTS (SELECT 1 FROM contacts c WHERE "
    "c.company_id = ri.company_id AND REPLACE(UPPER(TRIM(c.cui)),'RO','') = "
    "REPLACE(UPPER(TRIM(ri.issuer_cui)),'RO','') AND c.cash_vat = 1) ))";
// The 4428 lines up to the period end that the memo counts, with their side (1 sales, 0
// purchases) and whether their document's date falls in the memo's window (?3). Read from
// the account's lines outwards: one note lookup a line, and the document's date only for
// the notes that have one.
constexpr const char* kLedger4428 =
    "SELECT CASE WHEN j.journal_type = 'SALES' OR (j.journal_type = 'PAYMENT' AND "
    "j.customer_id IS NOT NULL) THEN 1 ELSE 0 END, COALESCE(CASE j.source_type WHEN 'INVOICE' "
    "THEN (SELECT issue_date FROM invoices WHERE id = j.source_id) WHEN 'PAYMENT' THEN (SELECT "
    "i.issue_date FROM payments p JOIN invoices i ON i.id = p.invoice_id WHERE p.id = "
    "j.source_id) WHEN 'RECEIVED_INVOICE' THEN (SELECT issue_date FROM received_invoices WHERE "
    "id = j.source_id) WHEN 'RECEIVED_PAYMENT' THEN (SELECT ri.issue_date FROM "
    "received_invoice_payments rp JOIN received_invoices ri ON ri.id = rp.received_invoice_id "
    "WHERE rp.id = j.source_id) END, j.transaction_date) >= ?3, e.debit, e.credit, "
    "e.tax_percentage FROM gl_entry e CROSS JOIN gl_journal j ON j.id = e.journal_pk WHERE "
    "e.account_code = '4428' AND j.company_id = ?1 AND j.transaction_date <= ?2 AND "
    "(j.journal_type IN ('SALES','PURCHASE') OR (j.journal_type = 'PAYMENT' AND "
    "(j.customer_id IS NOT NULL OR j.supplier_id IS NOT NULL)))";
// Received invoices of the period with a VAT total, beside their VAT lines (another state's
// VAT among them: it is on the invoice, though in no return).
constexpr const char* kD300DataBreakdown =
    "SELECT ri.id, COALESCE(ri.number, ri.id), "
    "ri.vat_amount, vl.vat_amount FROM received_invoices ri LEFT JOIN (SELECT "
    "received_invoice_id, vat_amount FROM received_invoice_vat_lines UNION ALL SELECT "
    "received_invoice_id, vat_amount FROM received_invoice_foreign_vat) vl ON "
    "vl.received_invoice_id = ri.id WHERE ri.company_id = ?1 "
    "AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' AND "
    "ri.vat_amount IS NOT NULL AND TRIM(ri.vat_amount) != '' ORDER BY ri.id";

// Stornos of the period whose cancelled invoice has no ledger note: the split of their
// VAT between due and deferred reads that note.
constexpr const char* kStornoWithoutNote =
    "SELECT s.full_number, o.full_number FROM invoices s JOIN invoices o ON o.id = "
    "s.storno_of_invoice_id WHERE s.company_id = ?1 AND s.status IN ('VALIDATED','STORNED') AND "
    "s.issue_date >= ?2 AND s.issue_date <= ?3 AND CAST(s.total_amount AS REAL) < 0 AND NOT "
    "EXISTS (SELECT 1 FROM gl_journal j WHERE j.company_id = ?1 AND j.source_type = 'INVOICE' "
    "AND j.source_id = o.id) ORDER BY s.issue_date, s.full_number";
// Cash-VAT invoices of the memo's months without a ledger note: their deferred VAT is
// missing from account 4428.
constexpr const char* kDeferredWithoutNote =
    "SELECT i.full_number FROM invoices i WHERE i.company_id = ?1 AND i.status IN "
    "('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3 AND "
    "CAST(i.total_amount AS REAL) > 0 AND (?4 IS NULL OR i.issue_date >= ?4) AND (?5 IS NULL OR "
    "i.issue_date <= ?5) AND EXISTS (SELECT 1 FROM invoice_line_items l WHERE l.invoice_id = "
    "i.id AND TRIM(l.vat_category) = 'S') AND NOT EXISTS (SELECT 1 FROM gl_journal j WHERE "
    "j.company_id = ?1 AND j.source_type = 'INVOICE' AND j.source_id = i.id) ORDER BY "
    "i.issue_date, i.full_number";
constexpr std::string_view kStornoNoNote =
    "Stornarea {} a facturii {} nu poate fi împărțită între TVA exigibilă și TVA neexigibilă: "
    "factura stornată nu are notă contabilă. Generați jurnalul înainte de decont.";
constexpr std::string_view kMemoNoNote =
    "Factura {} (TVA la încasare) nu are notă contabilă, deci TVA neexigibilă din contul 4428 "
    "este incompletă. Generați jurnalul înainte de decont.";

struct Sums {
  Decimal rate, base, vat;
};
using GroupKey = std::tuple<std::int64_t, std::string, std::string>;
using D300DataGroupMap = std::map<GroupKey, Sums>;

void d300_data_add(D300DataGroupMap& map, GroupKey key, const Decimal& rate, const Decimal& base,
                   const Decimal& vat) {
  auto [it, fresh] = map.try_emplace(std::move(key));
  if (fresh) it->second.rate = rate;
  it->second.base += base;
  it->second.vat += vat;
}

std::string d300_data_text2(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
}

struct Output {
  std::vector<D300VatGroup> groups;
  Decimal base, vat;
};

// What the return reads beside the sales.
struct D300Purchases {
  std::int64_t invoice_count = 0, received = 0, unparsed = 0;
  Output out;
  Decimal self_assessed;
  Decimal eu_services_base, eu_services_vat;
};

Output d300_data_output(const D300DataGroupMap& map, bool purchases) {
  Output out;
  for (const auto& [key, s] : map) {
    const auto& [rate_key, category, kind] = key;
    out.base += s.base;
    out.vat += s.vat;
    std::optional<std::string> intra;
    if (category == "K")
      intra = kind.empty() ? std::string("goods") : kind;
    else if (purchases && (category == "E" || category == "Z") && !kind.empty())
      intra = kind;
    out.groups.push_back({d300_data_text2(s.rate), category, d300_data_text2(s.base),
                          d300_data_text2(s.vat), intra});
  }
  return out;
}

Decimal d300_data_read_decimal(const std::string& text) {
  return Decimal::parse_with_exponent(util::trim(text)).value_or(Decimal());
}

// A ledger amount: the posted text reads directly; anything else as read_decimal reads it.
Decimal ledger_decimal(const Statement& st, int column) {
  const std::string_view text = st.optional_text_view(column).value_or(std::string_view());
  if (auto d = Decimal::parse(text)) return *d;
  return d300_data_read_decimal(std::string(text));
}

// A document amount; the document's label is only built when the text is refused.
template <class Label>
Decimal d300_money(const Statement& st, int column, const Label& label) {
  if (auto d = Decimal::parse(st.optional_text_view(column).value_or(std::string_view())))
    return *d;
  return declared_money(st.text(column), label());
}

template <class Label>
Decimal d300_lei(const Decimal& amount, const std::string& currency,
                 const std::optional<Decimal>& fx, const Label& label) {
  if (is_lei(currency)) return amount;
  return declared_lei(amount, currency, fx, label());
}

// The lines of a period carry few rate texts: each is read once, with its key.
class D300RateCache {
 public:
  template <class Label>
  const std::pair<Decimal, std::int64_t>& operator()(const Statement& st, int column,
                                                     const Label& label) {
    const std::string_view text = st.optional_text_view(column).value_or(std::string_view());
    for (const auto& [seen, rate] : seen_)
      if (seen == text) return rate;
    const Decimal rate = d300_money(st, column, label);
    seen_.emplace_back(std::string(text), std::pair{rate, rate_key(rate)});
    return seen_.back().second;
  }

 private:
  std::vector<std::pair<std::string, std::pair<Decimal, std::int64_t>>> seen_;
};

std::int64_t d300_data_whole_rate(const std::string& text) {
  Decimal r = d300_data_read_decimal(text);
  if (!(r > 1)) r = r * 100;
  return r.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

std::int64_t whole_memo(const Decimal& d) {
  const auto v = d.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64();
  return v && *v > 0 ? *v : 0;
}

void check_date(std::string_view label, std::string_view value) {
  if (!util::parse_iso_date(util::trim(value)))
    throw AppError::validation(fmt::format(kD300DataBadDate, label, value));
}

std::string memo_window_start(std::string_view to) {
  int year = 2026, month = 1;
  auto num = [](std::string_view s, int& out) {
    if (s.empty()) return false;
    int v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return true;
  };
  int y = 0, m = 0;
  if (to.size() >= 7 && num(to.substr(0, 4), y) && num(to.substr(5, 2), m)) {
    year = y;
    month = m;
  }
  const int n = year * 12 + month - 1 - 5;
  return fmt::format("{:04}-{:02}-01", n / 12, n % 12 + 1);
}

// The issued lines of [first, last] (`last` the period's end), below `before` when given: the
// lei ones summed by group, the foreign ones kept by invoice, to be taken to lei as their
// notes are, per group of lines, their VAT adding up to the document's own lei figure.
struct D300ForeignGroup {
  GroupKey key;
  Decimal rate, base, vat;
};
struct D300Foreign {
  std::string currency;
  std::optional<Decimal> fx;
  std::map<std::tuple<std::string, std::string, std::string>, D300ForeignGroup> groups;
};
struct D300SalesPart {
  D300DataGroupMap lei;
  std::map<std::string, D300Foreign> foreign;
};

D300SalesPart read_d300_sales(Connection& conn, std::string_view company_id, std::string_view first,
                              std::string_view last, std::optional<std::string_view> before,
                              const CashVatWindow& window) {
  std::string sql = kD300DataSales;
  if (window.enabled) sql += kSalesDeferred;
  if (before) sql += " AND i.issue_date < ?6";
  auto st = conn.prepare(sql);
  st.bind(1, first).bind(2, last).bind(3, company_id);
  if (window.enabled) st.bind(4, window.start).bind(5, window.end);
  if (before) st.bind(6, *before);
  D300SalesPart out;
  D300RateCache rates;
  while (st.step()) {
    const auto label = [&] { return issued_label(st.text(7)); };
    const auto& [rate, key] = rates(st, 0, label);
    const std::string currency = st.text(5);
    const auto fx = is_lei(currency) ? std::nullopt : usable_rate(st, 6);
    const std::string category = supplied_category(st.text(1), st.text(9), st.text(10));
    std::string kind;
    if (category == "K") kind = util::trim(st.text(2)) == "service" ? "services" : "goods";
    if (fx) {
      D300Foreign& f = out.foreign[st.text(8)];
      f.currency = currency;
      f.fx = fx;
      D300ForeignGroup& g = f.groups[{category, st.text(0), st.text(2)}];
      g.key = {key, category, kind};
      g.rate = rate;
      g.base += d300_money(st, 3, label);
      g.vat += d300_money(st, 4, label);
      continue;
    }
    const Decimal base = d300_lei(d300_money(st, 3, label), currency, fx, label);
    const Decimal vat = d300_lei(d300_money(st, 4, label), currency, fx, label);
    d300_data_add(out.lei, {key, category, kind}, rate, base, vat);
  }
  return out;
}

// The invoices' count and the purchases' side of the return: the purchases, the settled
// received advances and the VAT deductible once paid.
D300Purchases read_d300_purchases(Pool& pool, std::string_view company_id, std::string_view from,
                                  std::string_view to, const CashVatWindow& window) {
  D300Purchases out;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kInvoiceCount);
    st.bind(1, from).bind(2, to).bind(3, company_id);
    if (st.step()) out.invoice_count = st.int64(0);
  }
  const ReceivedInvoiceCounts received = count_received_invoices(pool, company_id, from, to);
  out.received = received.counted;
  out.unparsed = received.unparsed;
  const bool deferral = cash_vat_applies(pool, company_id, window.enabled);
  D300DataGroupMap purchases;
  Decimal& self_assessed = out.self_assessed;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(deferral ? std::string(kD300DataPurchases) + kPurchasesDeferred
                                     : kD300DataPurchases);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    if (deferral) st.bind(4, window.enabled).bind(5, window.start).bind(6, window.end);
    D300RateCache rates;
    while (st.step()) {
      const auto label = [&] { return received_label(st.text(7)); };
      const auto& [rate, key] = rates(st, 0, label);
      const std::string currency = st.text(4);
      const auto fx = is_lei(currency) ? std::nullopt : usable_rate(st, 5);
      const Decimal base = d300_lei(d300_money(st, 2, label), currency, fx, label);
      const Decimal vat = d300_lei(d300_money(st, 3, label), currency, fx, label);
      std::string category = st.text(1);
      const std::string stored_kind = st.text(6);
      std::string kind;
      // Reverse charge and intra-community acquisitions carry no VAT of their own: the
      // return declares what the company self-assesses, as the journal posts it.
      const auto own_kind = self_assessed_kind(category, st.text(9), stored_kind);
      if (own_kind != SelfAssessedKind::None) {
        if (own_kind != SelfAssessedKind::Domestic) category = "K";
        if (category == "K") kind = stored_kind;
        const bool declared_eu_service =
            own_kind == SelfAssessedKind::EuServices && member_state_code(st.text(9));
        if (const auto own = self_assess_vat(st.text(1), rate, base, vat, st.text(8),
                                             received_label(st.text(7)))) {
          if (declared_eu_service) {
            out.eu_services_base += base;
            out.eu_services_vat += own->vat;
          }
          self_assessed += own->vat;
          d300_data_add(purchases, {rate_key(own->rate), category, kind}, own->rate, base,
                        own->vat);
          continue;
        }
        if (declared_eu_service) {
          out.eu_services_base += base;
          out.eu_services_vat += vat;
        }
        self_assessed += vat;
      } else if ((category == "E" || category == "Z") && util::trim(stored_kind) == "services") {
        kind = stored_kind;
      }
      d300_data_add(purchases, {key, category, kind}, rate, base, vat);
    }
  }
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kD300SettledReceivedAdvances);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    auto deferred = conn->prepare(std::string("SELECT ") + kFinalReceivedDeferred +
                                  " FROM received_invoices ri WHERE ri.id = ?1");
    while (st.step()) {
      // Under cash VAT a standard-rated final invoice is declared as it is paid, and the
      // payments already leave the advance out.
      if (st.text(6) == "S") {
        deferred.reset();
        deferred.bind(1, st.text(7))
            .bind(4, window.enabled)
            .bind(5, window.start)
            .bind(6, window.end);
        if (deferred.step() && deferred.int64(0) != 0) continue;
      }
      const std::string currency = st.text(3);
      const auto fx = is_lei(currency) ? std::nullopt : usable_rate(st, 4);
      // An advance still waiting for its rate is out of the journal, and so is its storno.
      if (!is_lei(currency) && !fx) continue;
      const auto label = [&] { return received_label(st.text(5)); };
      const Decimal rate = d300_money(st, 2, label);
      const Decimal base = d300_lei(d300_money(st, 0, label), currency, fx, label);
      const Decimal vat = d300_lei(d300_money(st, 1, label), currency, fx, label);
      d300_data_add(purchases, {rate_key(rate), st.text(6), ""}, rate, -base, -vat);
    }
  }
  if (deferral)
    for (const auto& [key, row] :
         received_vat_deductible_at_payment(pool, company_id, from, to, window))
      d300_data_add(purchases, {key.first, key.second, ""}, row.rate, row.base, row.vat);
  out.out = d300_data_output(purchases, true);
  return out;
}

}  // namespace

D300Data compute_d300_return(Pool& pool, std::string_view company_id, std::string_view from,
                             std::string_view to) {
  check_date("Data de început", from);
  check_date("Data de sfârșit", to);
  D300Data data;
  data.period_from = std::string(from);
  data.period_to = std::string(to);
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kD300DataCompany);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::not_found();
    data.company_cui = st.text(0);
  }
  const CashVatWindow window = load_cash_vat_window(pool, company_id);
  std::future<D300Purchases> purchases_side;
  D300DataGroupMap sales;
  {
    // A month's lines are most of the return's reading.
    auto conn = pool.acquire();
    D300SalesPart whole;
    auto parts = read_period_in_parts(
        pool, from, to,
        [&](std::optional<std::string_view> before) {
          // The purchases and the invoices' count read other rows: they are read meanwhile,
          // once the parts have their connections, and their fault is given after the sales'.
          purchases_side =
              util::beside([&] { return read_d300_purchases(pool, company_id, from, to, window); });
          whole = read_d300_sales(*conn, company_id, from, to, before, window);
        },
        [&](Connection& other, std::string_view first, std::optional<std::string_view> before) {
          return read_d300_sales(other, company_id, first, to, before, window);
        });
    for (D300SalesPart& next : parts) {
      for (const auto& [key, sums] : next.lei) {
        auto [it, fresh] = whole.lei.try_emplace(key, sums);
        if (fresh) continue;
        it->second.base += sums.base;
        it->second.vat += sums.vat;
      }
      whole.foreign.merge(next.foreign);
    }
    sales = std::move(whole.lei);
    for (auto& [id, f] : whole.foreign) {
      std::vector<Decimal> vats;
      for (const auto& [k, g] : f.groups) vats.push_back(g.vat);
      vat_to_lei_as_document(vats, f.currency, f.fx);
      std::size_t i = 0;
      for (const auto& [k, g] : f.groups)
        d300_data_add(sales, g.key, g.rate, lei_value(g.base, f.currency, f.fx), vats[i++]);
    }
  }
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kD300SettledAdvances);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const auto label = [&] { return issued_label(st.text(5)); };
      const std::string category = st.text(6);
      // Under cash VAT a standard-rated final invoice is declared as it is paid, and the
      // payments already leave the advance out.
      if (category == "S" && window.covers(st.text(7))) continue;
      const Decimal rate = d300_money(st, 2, label);
      const std::string currency = st.text(3);
      const auto fx = is_lei(currency) ? std::nullopt : usable_rate(st, 4);
      const Decimal base = d300_lei(d300_money(st, 0, label), currency, fx, label);
      const Decimal vat = d300_lei(d300_money(st, 1, label), currency, fx, label);
      d300_data_add(sales, {rate_key(rate), category, ""}, rate, -base, -vat);
    }
  }
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kD300ZReports);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::string label = fmt::format("raportul Z {}/{}", st.text(1), st.text(2));
      for (const auto& [key, p] : z_report_sales(*conn, st.text(0), label).remainder) {
        const Decimal rate = declared_money(key.second, label);
        d300_data_add(sales, {rate_key(rate), key.first, ""}, rate, p.base, p.vat);
      }
    }
  }
  if (window.enabled) {
    for (const auto& [key, row] : issued_vat_due_at_payment(pool, company_id, from, to, window))
      d300_data_add(sales, {key.first, "S", ""}, row.rate, row.base, row.vat);
    for (const auto& [key, v] : storno_cash_vat_corrections(pool, company_id, from, to)) {
      const Decimal base = key == 0 ? Decimal() : v * 10000 / Decimal(key);
      d300_data_add(sales, {key, "S", ""}, Decimal(key) / 100, base, v);
    }
  }
  const Output sales_out = d300_data_output(sales, false);
  data.groups = sales_out.groups;
  data.total_base = d300_data_text2(sales_out.base);
  data.total_vat = d300_data_text2(sales_out.vat);
  const D300Purchases bought = purchases_side.get();
  data.invoice_count = bought.invoice_count;
  data.purchase_invoice_count = bought.received;
  data.purchase_unparsed_count = bought.unparsed;
  const Output& purchase_out = bought.out;
  const Decimal& self_assessed = bought.self_assessed;
  data.purchase_groups = purchase_out.groups;
  data.total_deductible_base = d300_data_text2(purchase_out.base);
  data.total_deductible_vat = d300_data_text2(purchase_out.vat);
  // Self-assessed VAT is collected as well as deducted: it nets to nothing.
  data.self_assessed_vat = d300_data_text2(self_assessed);
  data.eu_services_base = d300_data_text2(bought.eu_services_base);
  data.eu_services_vat = d300_data_text2(bought.eu_services_vat);
  data.net_vat = d300_data_text2(sales_out.vat + self_assessed - purchase_out.vat);

  Decimal cb, cv, db_, dv;
  // Standard-rated groups at a rate the period's rows do not name are regularisations: on
  // sales the standard and both reduced rates have rows, on purchases the standard and the
  // first reduced one.
  const auto standard = util::standard_vat_rate_on(from).value_or(21);
  const util::ReducedRates reduced = util::reduced_vat_rates_on(from);
  for (const auto& g : data.groups)
    if (g.vat_category == "S") {
      const auto r = d300_data_whole_rate(g.vat_rate);
      if (r != 0 && r != standard && r != reduced.first && r != reduced.second) {
        cb += d300_data_read_decimal(g.base);
        cv += d300_data_read_decimal(g.vat);
      }
    }
  for (const auto& g : data.purchase_groups)
    if (g.vat_category == "S") {
      const auto r = d300_data_whole_rate(g.vat_rate);
      if (r != 0 && r != standard && r != reduced.first) {
        db_ += d300_data_read_decimal(g.base);
        dv += d300_data_read_decimal(g.vat);
      }
    }
  data.reg_colectata_baza = cb.to_string();
  data.reg_colectata_tva = cv.to_string();
  data.reg_dedusa_baza = db_.to_string();
  data.reg_dedusa_tva = dv.to_string();

  // 4428: VAT not yet due (sales) or not yet deductible (purchases) at the period end.
  const std::string window_start = memo_window_start(to);
  // Summed per side, window and rate text; each rate's base is taken once from its sum.
  std::map<std::tuple<bool, bool, std::string>, Decimal> memo;
  {
    // The ledger holds few rate texts over many lines: each line finds its sum among them.
    struct MemoSum {
      bool sales_side, in_window;
      std::string rate;
      Decimal amount;
    };
    std::vector<MemoSum> sums;
    auto conn = pool.acquire();
    auto st = conn->prepare(kLedger4428);
    st.bind(1, company_id).bind(2, to).bind(3, window_start);
    while (st.step()) {
      const bool sales_side = st.int64(0) != 0, in_window = st.int64(1) != 0;
      const std::string_view rate = st.optional_text_view(4).value_or(std::string_view());
      const Decimal debit = ledger_decimal(st, 2), credit = ledger_decimal(st, 3);
      auto it = std::find_if(sums.begin(), sums.end(), [&](const MemoSum& m) {
        return m.sales_side == sales_side && m.in_window == in_window && m.rate == rate;
      });
      if (it == sums.end())
        it = sums.insert(sums.end(), {sales_side, in_window, std::string(rate), Decimal()});
      it->amount += sales_side ? credit - debit : debit - credit;
    }
    for (auto& m : sums) memo[{m.sales_side, m.in_window, std::move(m.rate)}] += m.amount;
  }
  Decimal sv, sb, sv1, sb1, pv, pb, pv1, pb1;
  for (const auto& [key, amount] : memo) {
    const auto& [sales_side, in_window, rate] = key;
    const Decimal pct = d300_data_read_decimal(rate);
    if (!(pct > 0)) continue;
    const Decimal base = amount * 100 / pct;
    (sales_side ? sv : pv) += amount;
    (sales_side ? sb : pb) += base;
    if (in_window) {
      (sales_side ? sv1 : pv1) += amount;
      (sales_side ? sb1 : pb1) += base;
    }
  }
  if (window.enabled) {
    auto conn = pool.acquire();
    auto st = conn->prepare(kStornoWithoutNote);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) data.warnings.push_back(fmt::format(kStornoNoNote, st.text(0), st.text(1)));
    auto memo = conn->prepare(kDeferredWithoutNote);
    memo.bind(1, company_id)
        .bind(2, window_start)
        .bind(3, to)
        .bind(4, window.start)
        .bind(5, window.end);
    while (memo.step()) data.warnings.push_back(fmt::format(kMemoNoNote, memo.text(0)));
  }
  data.cash_vat_memo = {whole_memo(sb), whole_memo(sv), whole_memo(sb1), whole_memo(sv1),
                        whole_memo(pb), whole_memo(pv), whole_memo(pb1), whole_memo(pv1)};
  return data;
}

BreakdownGap received_vat_breakdown_gap(Pool& pool, std::string_view company_id,
                                        std::string_view from, std::string_view to) {
  BreakdownGap gap;
  std::string current;
  Decimal total, lines;
  auto close = [&] {
    if (current.empty()) return;
    const Decimal d = total > lines ? total - lines : lines - total;
    if (d > 1) {
      ++gap.count;
      gap.difference += d;
    }
  };
  auto conn = pool.acquire();
  auto st = conn->prepare(kD300DataBreakdown);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string label = received_label(st.text(1));
    if (st.text(0) != current) {
      close();
      current = st.text(0);
      total = declared_money(st.text(2), label);
      lines = Decimal();
    }
    lines += declared_money(st.text(3), label);
  }
  close();
  return gap;
}

}  // namespace tovanel::db
