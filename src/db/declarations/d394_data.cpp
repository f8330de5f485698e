#include "db/declarations/d394_data.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/declarations/vat/declared_amounts.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/self_assessment.hpp"
#include "db/pool/period_parts.hpp"
#include "error/app_error.hpp"
#include "util/after_answer.hpp"
#include "util/cores.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kD394DataCompany = "SELECT cui FROM companies WHERE id = ?1 LIMIT 1";
constexpr const char* kD394DataSales =
    "SELECT COALESCE(c.cui, '') AS partner_cui, c.legal_name AS partner_name, i.id AS "
    "invoice_id, COALESCE(i.currency, 'RON') AS currency, i.exchange_rate, l.vat_category, "
    "l.vat_rate, l.subtotal_amount AS line_base, l.vat_amount AS line_vat, l.art331_code, "
    "i.full_number, c.vat_payer, COALESCE(c.country, '') FROM invoices i JOIN contacts c ON "
    "c.id = i.contact_id JOIN invoice_line_items l ON l.invoice_id = i.id WHERE i.status IN "
    "('VALIDATED', 'STORNED') AND "
    "i.issue_date >= ?1 AND i.issue_date <= ?2 AND i.company_id = ?3";
constexpr const char* kD394SettledAdvances =
    "SELECT COALESCE(c.cui, '') AS partner_cui, c.legal_name AS partner_name, i.id AS "
    "invoice_id, COALESCE(i.currency, 'RON') AS currency, i.exchange_rate, COALESCE((SELECT "
    "a.vat_category FROM invoice_line_items a WHERE a.invoice_id = s.advance_invoice_id ORDER BY "
    "a.position LIMIT 1), 'S'), s.advance_vat_rate, s.advance_base, s.advance_vat, NULL, "
    "i.full_number, c.vat_payer, COALESCE(c.country, '') FROM advance_invoice_settlements s JOIN "
    "invoices i ON i.id = "
    "s.final_invoice_id JOIN contacts c ON c.id = i.contact_id WHERE i.status IN ('VALIDATED', "
    "'STORNED') AND i.issue_date >= ?1 AND i.issue_date <= ?2 AND i.company_id = ?3 AND "
    "s.company_id = ?3";
constexpr const char* kSeries =
    "SELECT series, MIN(number), MAX(number) FROM invoices WHERE company_id = ?1 AND status IN "
    "('VALIDATED', 'STORNED') AND issue_date >= ?2 AND issue_date <= ?3 GROUP BY series ORDER "
    "BY series";
constexpr const char* kD394DataPurchases =
    "SELECT ri.id AS invoice_id, ri.issuer_cui, ri.issuer_name, COALESCE(ri.currency, 'RON') AS "
    "currency, ri.exchange_rate, vl.vat_category, vl.vat_rate, vl.base_amount AS line_base, "
    "vl.vat_amount AS line_vat, COALESCE(ri.series || ' ', '') || COALESCE(ri.number, ri.id), "
    "ri.issue_date, vl.art331_code FROM received_invoices ri JOIN received_invoice_vat_lines vl ON "
    "vl.received_invoice_id = ri.id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED'";
constexpr const char* kZReports =
    "SELECT id, nr_z, serie_casa, report_date, nr_bonuri FROM fiscal_receipts WHERE company_id "
    "= ?1 AND report_date >= ?2 AND report_date <= ?3 AND status = 'POSTED' ORDER BY "
    "report_date, id";
constexpr const char* kCashVatSuppliers =
    "SELECT cui FROM contacts WHERE company_id = ?1 AND cash_vat = 1 AND cui IS NOT NULL";

using D394DataKey = std::tuple<std::string, std::string, std::string, std::string>;

struct KeyHash {
  std::size_t operator()(const D394DataKey& k) const {
    std::size_t h = std::hash<std::string>{}(std::get<0>(k));
    for (const std::string* part : {&std::get<1>(k), &std::get<2>(k), &std::get<3>(k)})
      h = h * 1'000'003u ^ std::hash<std::string>{}(*part);
    return h;
  }
};

struct D394DataGroup {
  D394PartnerGroup row;
  std::vector<std::string> invoices;  // sorted and made unique at the end
  Decimal base, vat;
};
// Hashed while lines are added; the key order is restored when the rows are written.
using D394DataGroupMap = std::unordered_map<D394DataKey, D394DataGroup, KeyHash>;

std::string d394_data_text2(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
}

std::string d394_data_whole_percent(Decimal rate) {
  if (rate > 0 && rate < 1) rate = rate * 100;
  const auto v = rate.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64();
  return v ? std::to_string(*v) : "0";
}

// An amount or rate as a decimal; a text that is no number is refused naming the document,
// whose label is only built then.
template <class Label>
Decimal d394_data_money(const std::string& text, const Label& label) {
  const std::string t = util::trim(text);
  if (t.empty()) return Decimal();
  if (auto d = Decimal::parse_with_exponent(t)) return *d;
  return declared_money(text, label());
}

// The same read from a column; a plain decimal text is read in place.
template <class Label>
Decimal column_money(const Statement& st, int column, const Label& label) {
  if (auto d = Decimal::parse(st.optional_text_view(column).value_or(std::string_view())))
    return *d;
  return d394_data_money(st.text(column), label);
}

struct Line {
  std::string cui, name, invoice, category, rate, art_key, document;
  std::optional<std::string> art331;
  std::optional<bool> vat_registered;
  bool cash_vat = false;
  Decimal base, vat;
};

// Partner codes repeat on every line: each is normalised once.
class CuiCache {
 public:
  // The lines of one document come together, so the last code is tried first.
  const std::string& operator()(const std::string& cui) {
    if (last_ && last_->first == cui) return last_->second;
    auto it = cache_.find(cui);
    if (it == cache_.end()) it = cache_.emplace(cui, normalize_partner_cui(cui)).first;
    last_ = &*it;
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::string> cache_;
  const std::pair<const std::string, std::string>* last_ = nullptr;
};

// `first` fills the name and document of a new group, read only then.
template <class First>
D394DataGroup& d394_data_add(D394DataGroupMap& map, CuiCache& cuis, Line&& line,
                             const First& first) {
  D394DataKey key{cuis(line.cui), std::move(line.category), std::move(line.rate),
                  std::move(line.art_key)};
  auto it = map.find(key);
  if (it == map.end()) {
    it = map.try_emplace(key).first;
    D394DataGroup& g = it->second;
    first(line);
    g.row.partner_cui = line.cui;
    g.row.partner_name = line.name;
    g.row.vat_category = std::get<1>(key);
    g.row.vat_rate = std::get<2>(key);
    g.row.art331_code = line.art331;
    g.row.vat_registered = line.vat_registered;
    g.row.cash_vat = line.cash_vat;
    g.row.first_document = line.document;
  }
  D394DataGroup& g = it->second;
  if (g.invoices.empty() || g.invoices.back() != line.invoice)
    g.invoices.push_back(std::move(line.invoice));
  g.base += line.base;
  g.vat += line.vat;
  return g;
}

void settle_group(D394DataGroup& g) {
  std::sort(g.invoices.begin(), g.invoices.end());
  g.invoices.erase(std::unique(g.invoices.begin(), g.invoices.end()), g.invoices.end());
}

void settle_invoices(D394DataGroupMap& map) {
  for (auto& [key, g] : map) settle_group(g);
}

bool declared_category(std::string_view category) {
  return category == "S" || category == "SR" || category == "AE";
}

// The sales of a part of the period, each group's invoices named once, and the part's
// invoices: a part's dates are its own, and so are its invoices.
struct D394SalesPart {
  D394DataGroupMap groups;
  std::unordered_set<std::string> all, declared;
};

void settle_sales_part(D394SalesPart& part) {
  for (auto& [key, g] : part.groups) {
    settle_group(g);
    part.all.insert(g.invoices.begin(), g.invoices.end());
    if (declared_category(g.row.vat_category))
      part.declared.insert(g.invoices.begin(), g.invoices.end());
  }
}

// Rows in key order, then stably by base descending; the totals from the unrounded sums.
// The groups are sorted by reference and each row is moved out once.
std::vector<D394PartnerGroup> d394_data_output(D394DataGroupMap& map, Decimal& base, Decimal& vat) {
  struct Ordered {
    const D394DataKey* key;
    D394DataGroup* group;
    Decimal rounded;
  };
  std::vector<Ordered> ordered;
  ordered.reserve(map.size());
  for (auto& [key, g] : map) ordered.push_back({&key, &g, Decimal()});
  std::sort(ordered.begin(), ordered.end(),
            [](const Ordered& a, const Ordered& b) { return *a.key < *b.key; });
  for (auto& o : ordered) {
    D394DataGroup& g = *o.group;
    base += g.base;
    vat += g.vat;
    g.row.invoice_count = static_cast<std::int64_t>(g.invoices.size());
    g.row.base = d394_data_text2(g.base);
    g.row.vat = d394_data_text2(g.vat);
    o.rounded = g.base.round_dp(2, RoundingMode::HalfAwayFromZero);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Ordered& a, const Ordered& b) { return a.rounded > b.rounded; });
  std::vector<D394PartnerGroup> out;
  out.reserve(ordered.size());
  for (auto& o : ordered) out.push_back(std::move(o.group->row));
  return out;
}

// What each month's posted Z reports sold on receipts alone, as the VAT return counts it.
D394CashRegister read_cash_register(Pool& pool, std::string_view company_id, std::string_view from,
                                    std::string_view to) {
  struct Month {
    std::set<std::string> registers;
    std::int64_t z_reports = 0, receipts = 0;
    std::map<std::int64_t, std::pair<Decimal, Decimal>> by_rate;
  };
  std::map<std::int64_t, Month> months;
  auto conn = pool.acquire();
  auto st = conn->prepare(kZReports);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    const std::string label = fmt::format("raportul Z {}/{}", st.text(1), st.text(2));
    const std::string date = st.text(3);
    Month& m = months[date.size() >= 7 ? std::stoll(date.substr(5, 2)) : 0];
    m.registers.insert(st.text(2));
    ++m.z_reports;
    m.receipts += st.is_null(4) ? 0 : st.int64(4);
    for (const auto& [key, p] : z_report_sales(*conn, st.text(0), label).remainder) {
      const std::int64_t cota =
          std::stoll(d394_data_whole_percent(declared_money(key.second, label)));
      // Untaxed receipts (0 %) have no column in the statement's cash section.
      if (cota == 0) continue;
      auto& sums = m.by_rate[cota];
      sums.first += p.base;
      sums.second += p.vat;
    }
  }
  const auto lei = [](const Decimal& d) {
    return d.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
  };
  D394CashRegister out;
  std::map<std::int64_t, D394CashRegisterRate> period;
  for (auto& [luna, m] : months) {
    D394CashRegisterMonth row;
    row.luna = luna;
    row.registers = static_cast<std::int64_t>(m.registers.size());
    row.z_reports = m.z_reports;
    row.receipts = m.receipts;
    for (const auto& [cota, sums] : m.by_rate) {
      row.rates.push_back({cota, lei(sums.first), lei(sums.second)});
      D394CashRegisterRate& p = period[cota];
      p.cota = cota;
      p.baza += row.rates.back().baza;
      p.tva += row.rates.back().tva;
    }
    out.z_reports += row.z_reports;
    out.receipts += row.receipts;
    out.months.push_back(std::move(row));
  }
  for (const auto& [cota, r] : period) out.rates.push_back(r);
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
  return d ? d394_data_whole_percent(*d) : "0";
}

D394Data collect_d394_data(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to) {
  D394Data data;
  data.period_from = std::string(from);
  data.period_to = std::string(to);
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kD394DataCompany);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::not_found();
    data.company_cui = st.text(0);
  }

  CuiCache cuis;
  D394DataGroupMap sales;
  // The lines of [first, last] into `map`: `last` binds as ?2, and `before`, when given,
  // bounds the dates from above as well (?4, excluded). Each line's group and invoice go to
  // `met`, when given.
  using Met = std::vector<std::pair<D394DataGroup*, std::string>>;
  const auto read_sales = [&](Connection& conn, const char* sql, bool deduction,
                              std::string_view first, std::string_view last,
                              std::optional<std::string_view> before, D394DataGroupMap& map,
                              CuiCache& codes, Met* met = nullptr) {
    auto st =
        before ? conn.prepare(std::string(sql) + " AND i.issue_date < ?4") : conn.prepare(sql);
    st.bind(1, first).bind(2, last).bind(3, company_id);
    if (before) st.bind(4, *before);
    while (st.step()) {
      Line line;
      const auto label = [&] { return issued_label(st.text(10)); };
      const std::string currency = st.is_null(3) ? "RON" : st.text(3);
      const auto fx = usable_rate(st, 4);
      line.cui = st.text(0);
      line.invoice = st.text(2);
      line.category = st.is_null(5) ? "S" : supplied_category(st.text(5), line.cui, st.text(12));
      line.rate = d394_data_whole_percent(column_money(st, 6, label));
      line.base = column_money(st, 7, label);
      line.vat = column_money(st, 8, label);
      if (deduction) {
        line.base = -line.base;
        line.vat = -line.vat;
      }
      if (!is_lei(currency)) {
        line.base = declared_lei(line.base, currency, fx, label());
        line.vat = declared_lei(line.vat, currency, fx, label());
      }
      if (!st.is_null(9)) line.art331 = st.text(9);
      if (line.category == "AE" && line.art331) line.art_key = *line.art331;
      line.vat_registered = !st.is_null(11) && st.int64(11) != 0;
      D394DataGroup& g = d394_data_add(map, codes, std::move(line), [&](Line& l) {
        l.name = st.text(1);
        l.document = label();
      });
      if (met) met->emplace_back(&g, g.invoices.back());
    }
  };
  // The rest reads other tables: it is read meanwhile, once the sales' parts have their
  // connections, and its fault is given after the sales'.
  const auto read_rest = [&]() {
    D394Data out;
    CuiCache codes;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(kSeries);
      st.bind(1, company_id).bind(2, from).bind(3, to);
      while (st.step()) out.invoice_series.push_back({st.text(0), st.int64(1), st.int64(2)});
    }

    const ReceivedInvoiceCounts received = count_received_invoices(pool, company_id, from, to);
    out.purchase_invoice_count = received.counted;
    out.purchase_unparsed_count = received.unparsed;
    const CashVatWindow window = load_cash_vat_window(pool, company_id);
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
    D394DataGroupMap purchases;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(kD394DataPurchases);
      st.bind(1, company_id).bind(2, from).bind(3, to);
      while (st.step()) {
        Line line;
        const auto label = [&] { return received_label(st.text(9)); };
        const std::string currency = st.is_null(3) ? "RON" : st.text(3);
        const auto fx = usable_rate(st, 4);
        line.invoice = st.text(0);
        line.cui = st.text(1);
        line.category = st.is_null(5) ? "S" : st.text(5);
        const Decimal rate = column_money(st, 6, label);
        line.rate = d394_data_whole_percent(rate);
        line.base = column_money(st, 7, label);
        line.vat = column_money(st, 8, label);
        if (!is_lei(currency)) {
          line.base = declared_lei(line.base, currency, fx, label());
          line.vat = declared_lei(line.vat, currency, fx, label());
        }
        // A domestic reverse charge carries no VAT from the supplier: the buyer's own,
        // at the rate of the invoice's date, is what the statement declares, under the
        // category of goods the accountant gave the line.
        if (line.category == "AE") {
          if (!st.is_null(11) && !util::trim(st.text(11)).empty()) {
            line.art331 = util::trim(st.text(11));
            line.art_key = *line.art331;
          }
          const Decimal percent = rate > 0 && rate < 1 ? rate * 100 : rate;
          if (auto own =
                  self_assess_vat("AE", percent, line.base, line.vat, st.text(10), label())) {
            line.vat = own->vat;
            line.rate = d394_data_whole_percent(own->rate);
          }
        }
        if (line.category == "S" || line.category == "SR") {
          line.cash_vat = in_window(st.text(10)) || cash_suppliers.count(codes(line.cui)) > 0;
          if (line.cash_vat) line.art_key = "cash";
        }
        d394_data_add(purchases, codes, std::move(line), [&](Line& l) {
          l.name = st.text(2);
          l.document = label();
        });
      }
    }
    settle_invoices(purchases);
    Decimal pbase, pvat;
    out.purchase_partners = d394_data_output(purchases, pbase, pvat);
    out.total_purchase_base = d394_data_text2(pbase);
    out.total_purchase_vat = d394_data_text2(pvat);
    out.cash_register = read_cash_register(pool, company_id, from, to);
    return out;
  };
  std::future<D394Data> rest;
  // The parts, with what is left of them once merged, go after the answer.
  std::vector<D394SalesPart> parts;
  std::int64_t invoice_count = 0, declared_count = 0;
  {
    // A month's sales are most of the statement's reading. Each part settles its own groups
    // and counts its invoices.
    auto conn = pool.acquire();
    D394SalesPart first_part;
    parts = read_period_in_parts(
        pool, from, to,
        [&](std::optional<std::string_view> before) {
          rest = util::beside(read_rest);
          read_sales(*conn, kD394DataSales, false, from, to, before, first_part.groups, cuis);
          settle_sales_part(first_part);
        },
        [&](Connection& other, std::string_view first, std::optional<std::string_view> before) {
          D394SalesPart part;
          CuiCache codes;
          read_sales(other, kD394DataSales, false, first, to, before, part.groups, codes);
          settle_sales_part(part);
          return part;
        });
    parts.insert(parts.begin(), std::move(first_part));
    // Parts name no invoice in common: their invoices, joined, are each named once.
    sales = std::move(parts.front().groups);
    for (std::size_t k = 1; k < parts.size(); ++k) {
      for (auto& [key, g] : parts[k].groups) {
        auto [it, fresh] = sales.try_emplace(key);
        if (fresh) {
          it->second = std::move(g);
          continue;
        }
        D394DataGroup& into = it->second;
        into.invoices.insert(into.invoices.end(), std::make_move_iterator(g.invoices.begin()),
                             std::make_move_iterator(g.invoices.end()));
        into.base += g.base;
        into.vat += g.vat;
      }
    }
    for (const D394SalesPart& part : parts) {
      invoice_count += static_cast<std::int64_t>(part.all.size());
      declared_count += static_cast<std::int64_t>(part.declared.size());
    }
    // The advance's VAT was declared when it was cashed: a final invoice that settles it
    // declares only what is left. Its invoice is counted unless a line named it already.
    Met met;
    read_sales(*conn, kD394SettledAdvances, true, from, to, std::nullopt, sales, cuis, &met);
    std::unordered_set<std::string> more_all, more_declared;
    const auto named = [&](const std::string& invoice, bool declared) {
      return std::any_of(parts.begin(), parts.end(), [&](const D394SalesPart& p) {
        return (declared ? p.declared : p.all).contains(invoice);
      });
    };
    for (const auto& [g, invoice] : met) {
      if (!named(invoice, false)) more_all.insert(invoice);
      if (declared_category(g->row.vat_category) && !named(invoice, true))
        more_declared.insert(invoice);
    }
    invoice_count += static_cast<std::int64_t>(more_all.size());
    declared_count += static_cast<std::int64_t>(more_declared.size());
    for (const auto& [g, invoice] : met) settle_group(*g);
  }
  util::let_go_after_answer(std::move(parts));
  data.invoice_count = invoice_count;
  data.declared_sales_invoice_count = declared_count;
  Decimal base, vat;
  data.partners = d394_data_output(sales, base, vat);
  data.total_base = d394_data_text2(base);
  data.total_vat = d394_data_text2(vat);
  D394Data other = rest.get();
  data.invoice_series = std::move(other.invoice_series);
  data.purchase_invoice_count = other.purchase_invoice_count;
  data.purchase_unparsed_count = other.purchase_unparsed_count;
  data.purchase_partners = std::move(other.purchase_partners);
  data.total_purchase_base = std::move(other.total_purchase_base);
  data.total_purchase_vat = std::move(other.total_purchase_vat);
  data.cash_register = std::move(other.cash_register);
  return data;
}

}  // namespace tovanel::db
