#include "db/decl/d394_data.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "db/gl/amounts.hpp"
#include "db/vat/declared_amounts.hpp"
#include "db/vat/period_totals.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db::decl {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kCompany = "SELECT cui FROM companies WHERE id = ?1 LIMIT 1";
constexpr const char* kSales =
    "SELECT COALESCE(c.cui, '') AS partner_cui, c.legal_name AS partner_name, i.id AS "
    "invoice_id, COALESCE(i.currency, 'RON') AS currency, i.exchange_rate, l.vat_category, "
    "l.vat_rate, l.subtotal_amount AS line_base, l.vat_amount AS line_vat, l.art331_code, "
    "i.full_number FROM invoices i JOIN contacts c ON c.id = i.contact_id JOIN "
    "invoice_line_items l ON l.invoice_id = i.id WHERE i.status IN ('VALIDATED', 'STORNED') AND "
    "i.issue_date >= ?1 AND i.issue_date <= ?2 AND i.company_id = ?3";
constexpr const char* kSeries =
    "SELECT series, MIN(number), MAX(number) FROM invoices WHERE company_id = ?1 AND status IN "
    "('VALIDATED', 'STORNED') AND issue_date >= ?2 AND issue_date <= ?3 GROUP BY series ORDER "
    "BY series";
constexpr const char* kReceivedCount =
    "SELECT COUNT(*) as cnt FROM received_invoices WHERE company_id = ?1 AND issue_date >= ?2 "
    "AND issue_date <= ?3 AND status != 'REJECTED'";
constexpr const char* kReceivedUnparsed = " AND net_amount IS NULL";
constexpr const char* kPurchases =
    "SELECT ri.id AS invoice_id, ri.issuer_cui, ri.issuer_name, COALESCE(ri.currency, 'RON') AS "
    "currency, ri.exchange_rate, vl.vat_category, vl.vat_rate, vl.base_amount AS line_base, "
    "vl.vat_amount AS line_vat, COALESCE(ri.series || ' ', '') || COALESCE(ri.number, ri.id), "
    "ri.issue_date FROM received_invoices ri JOIN received_invoice_vat_lines vl ON "
    "vl.received_invoice_id = ri.id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED'";
constexpr const char* kCashVatSuppliers =
    "SELECT cui FROM contacts WHERE company_id = ?1 AND cash_vat = 1 AND cui IS NOT NULL";

using Key = std::tuple<std::string, std::string, std::string, std::string>;

struct Group {
  D394PartnerGroup row;
  std::set<std::string> invoices;
  Decimal base, vat;
};
using GroupMap = std::map<Key, Group>;

std::string text2(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
}

std::string whole_percent(Decimal rate) {
  if (rate > 0 && rate < 1) rate = rate * 100;
  const auto v = rate.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64();
  return v ? std::to_string(*v) : "0";
}

struct Line {
  std::string cui, name, invoice, category, rate, art_key, document;
  std::optional<std::string> art331;
  bool cash_vat = false;
  Decimal base, vat;
};

void add(GroupMap& map, Line&& line) {
  Key key{normalize_partner_cui(line.cui), line.category, line.rate, line.art_key};
  auto [it, fresh] = map.try_emplace(std::move(key));
  Group& g = it->second;
  if (fresh) {
    g.row.partner_cui = line.cui;
    g.row.partner_name = line.name;
    g.row.vat_category = line.category;
    g.row.vat_rate = line.rate;
    g.row.art331_code = line.art331;
    g.row.cash_vat = line.cash_vat;
    g.row.first_document = line.document;
  }
  g.invoices.insert(line.invoice);
  g.base += line.base;
  g.vat += line.vat;
}

// Rows in key order, then stably by base descending; the totals from the unrounded sums.
std::vector<D394PartnerGroup> output(GroupMap& map, Decimal& base, Decimal& vat) {
  std::vector<std::pair<Decimal, D394PartnerGroup>> rows;
  rows.reserve(map.size());
  for (auto& [key, g] : map) {
    base += g.base;
    vat += g.vat;
    g.row.invoice_count = static_cast<std::int64_t>(g.invoices.size());
    g.row.base = text2(g.base);
    g.row.vat = text2(g.vat);
    rows.emplace_back(g.base.round_dp(2, RoundingMode::HalfAwayFromZero), std::move(g.row));
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<D394PartnerGroup> out;
  out.reserve(rows.size());
  for (auto& r : rows) out.push_back(std::move(r.second));
  return out;
}

}  // namespace

std::string normalize_partner_cui(std::string_view text) {
  std::string t = util::trim(text);
  if (t.size() >= 2 && util::ascii_upper(t.substr(0, 2)) == "RO") t = util::trim(t.substr(2));
  return t;
}

std::string normalize_vat_rate_text(std::string_view text) {
  const std::string t = util::trim(text);
  if (t.empty()) return "0";
  const auto d = Decimal::parse_with_exponent(t);
  return d ? whole_percent(*d) : "0";
}

D394Data collect_d394_data(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to) {
  D394Data data;
  data.period_from = std::string(from);
  data.period_to = std::string(to);
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCompany);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::not_found();
    data.company_cui = st.text(0);
  }

  GroupMap sales;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSales);
    st.bind(1, from).bind(2, to).bind(3, company_id);
    while (st.step()) {
      Line line;
      line.document = vat::issued_label(st.text(10));
      const std::string currency = st.is_null(3) ? "RON" : st.text(3);
      const auto fx = gl::usable_rate(st, 4);
      line.cui = st.text(0);
      line.name = st.text(1);
      line.invoice = st.text(2);
      line.category = st.is_null(5) ? "S" : st.text(5);
      line.rate = whole_percent(vat::declared_money(st.text(6), line.document));
      line.base = vat::declared_lei(vat::declared_money(st.text(7), line.document), currency, fx,
                                    line.document);
      line.vat = vat::declared_lei(vat::declared_money(st.text(8), line.document), currency, fx,
                                   line.document);
      if (!st.is_null(9)) line.art331 = st.text(9);
      if (line.category == "AE" && line.art331) line.art_key = *line.art331;
      add(sales, std::move(line));
    }
  }
  std::set<std::string> all, declared;
  for (const auto& [key, g] : sales) {
    all.insert(g.invoices.begin(), g.invoices.end());
    const std::string& c = g.row.vat_category;
    if (c == "S" || c == "SR" || c == "AE") declared.insert(g.invoices.begin(), g.invoices.end());
  }
  data.invoice_count = static_cast<std::int64_t>(all.size());
  data.declared_sales_invoice_count = static_cast<std::int64_t>(declared.size());
  Decimal base, vat;
  data.partners = output(sales, base, vat);
  data.total_base = text2(base);
  data.total_vat = text2(vat);
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kSeries);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) data.invoice_series.push_back({st.text(0), st.int64(1), st.int64(2)});
  }

  {
    auto conn = pool.acquire();
    for (int pass = 0; pass < 2; ++pass) {
      auto st = conn->prepare(pass == 0 ? std::string(kReceivedCount)
                                        : std::string(kReceivedCount) + kReceivedUnparsed);
      st.bind(1, company_id).bind(2, from).bind(3, to);
      const std::int64_t n = st.step() ? st.int64(0) : 0;
      (pass == 0 ? data.purchase_invoice_count : data.purchase_unparsed_count) = n;
    }
  }
  const vat::CashVatWindow window = vat::load_cash_vat_window(pool, company_id);
  std::set<std::string> cash_suppliers;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kCashVatSuppliers);
    st.bind(1, company_id);
    while (st.step()) {
      std::string cui = normalize_partner_cui(st.text(0));
      if (!cui.empty()) cash_suppliers.insert(std::move(cui));
    }
  }
  const auto in_window = [&](const std::string& date) {
    return window.enabled && (!window.start || date >= *window.start) &&
           (!window.end || date <= *window.end);
  };
  GroupMap purchases;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kPurchases);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      Line line;
      line.document = vat::received_label(st.text(9));
      const std::string currency = st.is_null(3) ? "RON" : st.text(3);
      const auto fx = gl::usable_rate(st, 4);
      line.invoice = st.text(0);
      line.cui = st.text(1);
      line.name = st.text(2);
      line.category = st.is_null(5) ? "S" : st.text(5);
      line.rate = whole_percent(vat::declared_money(st.text(6), line.document));
      line.base = vat::declared_lei(vat::declared_money(st.text(7), line.document), currency, fx,
                                    line.document);
      line.vat = vat::declared_lei(vat::declared_money(st.text(8), line.document), currency, fx,
                                   line.document);
      if (line.category == "S" || line.category == "SR") {
        line.cash_vat =
            in_window(st.text(10)) || cash_suppliers.count(normalize_partner_cui(line.cui)) > 0;
        if (line.cash_vat) line.art_key = "cash";
      }
      add(purchases, std::move(line));
    }
  }
  Decimal pbase, pvat;
  data.purchase_partners = output(purchases, pbase, pvat);
  data.total_purchase_base = text2(pbase);
  data.total_purchase_vat = text2(pvat);
  return data;
}

}  // namespace tovanel::db::decl
