#include "db/reports/reports.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "db/sqlite.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kReportsNoRate =
    "Documentul {} este în {} și nu are curs de schimb: completați cursul pentru a-l raporta "
    "în lei.";

constexpr const char* kSalesJournal =
    "SELECT i.full_number, i.issue_date, COALESCE(c.legal_name, '') AS client_name, "
    "COALESCE(c.cui, '') AS client_cui, i.subtotal_amount, i.vat_amount, i.total_amount, "
    "COALESCE(i.currency, 'RON') AS currency, i.status FROM invoices i "
    "LEFT JOIN contacts c ON c.id = i.contact_id WHERE i.company_id = ?1 AND i.issue_date >= ?2 "
    "AND i.issue_date <= ?3 AND i.status IN ('VALIDATED', 'STORNED') "
    "ORDER BY i.issue_date ASC, i.full_number ASC";

constexpr const char* kPurchaseInvoices =
    "SELECT id, issuer_name, issuer_cui, COALESCE(series, ''), COALESCE(number, ''), issue_date, "
    "total_amount, COALESCE(net_amount, ''), COALESCE(vat_amount, ''), "
    "COALESCE(currency, 'RON'), exchange_rate FROM received_invoices WHERE company_id = ?1 AND "
    "issue_date >= ?2 AND issue_date <= ?3 AND status != 'REJECTED' "
    "ORDER BY issue_date ASC, number ASC";
// The same filter joined, not a list of bound ids: a period may hold any number of invoices.
constexpr const char* kPurchaseVatLines =
    "SELECT l.received_invoice_id, l.vat_category, l.vat_rate, l.base_amount, l.vat_amount "
    "FROM received_invoice_vat_lines l JOIN received_invoices r ON r.id = l.received_invoice_id "
    "WHERE r.company_id = ?1 AND r.issue_date >= ?2 AND r.issue_date <= ?3 AND "
    "r.status != 'REJECTED' ORDER BY l.received_invoice_id, l.rowid";

constexpr const char* kVatInvoices =
    "SELECT subtotal_amount, vat_amount, total_amount, COALESCE(currency, 'RON') AS currency, "
    "exchange_rate, full_number FROM invoices WHERE status IN ('VALIDATED', 'STORNED') AND "
    "issue_date >= ?1 AND issue_date <= ?2 AND company_id = ?3";
constexpr const char* kReportsVatLines =
    "SELECT l.vat_rate, l.vat_category, l.subtotal_amount, l.vat_amount, "
    "COALESCE(i.currency, 'RON') AS currency, i.exchange_rate, i.full_number "
    "FROM invoice_line_items l JOIN invoices i ON i.id = l.invoice_id WHERE i.status IN "
    "('VALIDATED', 'STORNED') AND i.issue_date >= ?1 AND i.issue_date <= ?2 AND "
    "i.company_id = ?3";

// The advances a final invoice of the period settles, at the advance's rate, in its
// currency and with the category of its line at that rate: their VAT was declared when the
// advance was cashed, so the final invoice counts only what it adds, as the returns do.
constexpr const char* kReportsSettledAdvances =
    "SELECT s.advance_vat_rate, COALESCE((SELECT l.vat_category FROM invoice_line_items l WHERE "
    "l.invoice_id = a.id AND CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER "
    "BY l.position LIMIT 1), 'S'), s.advance_base, s.advance_vat, COALESCE(a.currency, 'RON'), "
    "a.exchange_rate, a.full_number FROM advance_invoice_settlements s JOIN invoices i ON i.id = "
    "s.final_invoice_id JOIN invoices a ON a.id = s.advance_invoice_id WHERE i.status IN "
    "('VALIDATED', 'STORNED') AND i.issue_date >= ?1 AND i.issue_date <= ?2 AND i.company_id = "
    "?3 AND s.company_id = ?3 ORDER BY s.id";

constexpr const char* kReportsRegister =
    "SELECT i.full_number, i.issue_date, i.due_date, c.legal_name AS customer_name, "
    "c.cui AS customer_cui, c.city AS customer_city, COALESCE(i.currency, 'RON'), i.status, "
    "i.subtotal_amount, i.vat_amount, i.total_amount, i.exchange_rate FROM invoices i "
    "LEFT JOIN contacts c ON c.id = i.contact_id WHERE (?1 IS NULL OR i.company_id = ?1) AND "
    "(?2 IS NULL OR i.issue_date >= ?2) AND (?3 IS NULL OR i.issue_date <= ?3) "
    "ORDER BY i.issue_date DESC, i.full_number DESC";
constexpr const char* kCompanyHeading = "SELECT legal_name, cui, city FROM companies WHERE id = ?1";

// NULL reads as "".
std::string reports_text_or_empty(const Statement& st, int column) { return st.text(column); }

std::string reports_text_or(const Statement& st, int column, const char* fallback) {
  return st.is_null(column) ? std::string(fallback) : st.text(column);
}

std::optional<double> optional_real(const Statement& st, int column) {
  if (st.is_null(column)) return std::nullopt;
  return st.real(column);
}

Decimal reports_amount_or_zero(std::string_view text) {
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

Decimal trimmed_amount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return Decimal::parse(text).value_or(Decimal());
}

Decimal reports_cents(const Decimal& v) { return v.round_dp(2, RoundingMode::HalfAwayFromZero); }

// A snapshot for the reader's queries; nothing is written, so it is simply ended.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& conn) : tx_(conn, Transaction::Mode::Deferred) {}
  void done() { tx_.commit(); }

 private:
  Transaction tx_;
};

}  // namespace

std::optional<Decimal> usable_exchange_rate(std::optional<double> stored) {
  if (!stored || !std::isfinite(*stored) || *stored <= 0) return std::nullopt;
  auto rate = Decimal::from_double(*stored);
  if (!rate || rate->is_zero() || rate->is_negative()) return std::nullopt;
  return rate;
}

Decimal amount_in_lei(const Decimal& amount, std::string_view currency,
                      const std::optional<Decimal>& rate, std::string_view document) {
  if (util::is_ron(currency)) return amount;
  if (!rate) {
    throw AppError::validation(fmt::format(fmt::runtime(kReportsNoRate), document, currency));
  }
  return reports_cents(amount * *rate);
}

void each_sales_journal_row(Pool& pool, const std::string& company_id, const std::string& from,
                            const std::string& to,
                            const std::function<void(const SalesJournalRow&)>& row) {
  auto conn = pool.acquire();
  ReadSnapshot snapshot(*conn);
  {
    auto st = conn->prepare(kSalesJournal);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    SalesJournalRow r;
    while (st.step()) {
      r.full_number = st.text(0);
      r.issue_date = st.text(1);
      r.client_name = st.text(2);
      r.client_cui = st.text(3);
      r.subtotal_amount = st.text(4);
      r.vat_amount = st.text(5);
      r.total_amount = st.text(6);
      r.currency = st.text(7);
      r.status = st.text(8);
      row(r);
    }
  }
  snapshot.done();
}

std::vector<SalesJournalRow> read_sales_journal(Pool& pool, const std::string& company_id,
                                                const std::string& from, const std::string& to) {
  std::vector<SalesJournalRow> rows;
  each_sales_journal_row(pool, company_id, from, to,
                         [&](const SalesJournalRow& r) { rows.push_back(r); });
  return rows;
}

PurchaseJournal read_purchase_journal(Pool& pool, const std::string& company_id,
                                      const std::string& from, const std::string& to) {
  auto conn = pool.acquire();
  ReadSnapshot snapshot(*conn);
  PurchaseJournal out;
  {
    auto st = conn->prepare(kPurchaseInvoices);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      out.invoices.push_back(
          {reports_text_or_empty(st, 0), reports_text_or_empty(st, 1), reports_text_or_empty(st, 2),
           reports_text_or_empty(st, 3), reports_text_or_empty(st, 4), reports_text_or_empty(st, 5),
           reports_text_or_empty(st, 6), reports_text_or_empty(st, 7), reports_text_or_empty(st, 8),
           reports_text_or_empty(st, 9), optional_real(st, 10)});
    }
  }
  if (!out.invoices.empty()) {
    auto st = conn->prepare(kPurchaseVatLines);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      PurchaseVatLine line;
      line.vat_category = reports_text_or(st, 1, "S");
      line.rate = trimmed_amount(reports_text_or(st, 2, "0"));
      if (line.rate > Decimal() && line.rate < Decimal(1)) {
        line.rate = reports_cents(line.rate * 100);
      }
      line.base = trimmed_amount(reports_text_or_empty(st, 3));
      line.vat = trimmed_amount(reports_text_or_empty(st, 4));
      out.lines[reports_text_or_empty(st, 0)].push_back(std::move(line));
    }
  }
  snapshot.done();
  return out;
}

VatReport vat_totals_by_rate(Pool& pool, const std::string& from, const std::string& to,
                             const std::string& company_id) {
  struct Group {
    std::string rate;
    Decimal base;
    Decimal vat;
    std::uint64_t count = 0;
  };
  auto conn = pool.acquire();
  ReadSnapshot snapshot(*conn);
  VatReport report;
  report.date_from = from;
  report.date_to = to;
  report.company_id = company_id;
  Decimal base;
  Decimal vat;
  Decimal total;
  {
    auto st = conn->prepare(kVatInvoices);
    st.bind(1, from).bind(2, to).bind(3, company_id);
    std::string number;
    auto amount = [&](int column) {
      return reports_amount_or_zero(st.optional_text_view(column).value_or(""));
    };
    while (st.step()) {
      const std::string_view currency = st.optional_text_view(3).value_or("");
      const auto rate = usable_exchange_rate(optional_real(st, 4));
      if (!util::is_ron(currency)) number = reports_text_or_empty(st, 5);
      base += amount_in_lei(amount(0), currency, rate, number);
      vat += amount_in_lei(amount(1), currency, rate, number);
      total += amount_in_lei(amount(2), currency, rate, number);
      ++report.invoice_count;
    }
  }
  // A period has a handful of groups: a short list searched in place, sorted once at the end.
  std::vector<std::pair<std::pair<std::int64_t, std::string>, Group>> groups;
  const auto group_of = [&](const Decimal& percent, std::string_view category) -> Group& {
    const auto key = (percent * 100).round_dp(0, RoundingMode::HalfEven).to_int64().value_or(0);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
      return g.first.first == key && g.first.second == category;
    });
    if (it != groups.end()) return it->second;
    groups.push_back({{key, std::string(category)}, Group{percent.to_string(), {}, {}, 0}});
    return groups.back().second;
  };
  {
    auto st = conn->prepare(kReportsVatLines);
    st.bind(1, from).bind(2, to).bind(3, company_id);
    std::string number;
    while (st.step()) {
      const std::string_view category =
          st.is_null(1) ? std::string_view("S") : *st.optional_text_view(1);
      const std::string_view currency = st.optional_text_view(4).value_or("");
      const auto rate = usable_exchange_rate(optional_real(st, 5));
      Group& g = group_of(reports_amount_or_zero(st.optional_text_view(0).value_or("")), category);
      if (!util::is_ron(currency)) number = reports_text_or_empty(st, 6);
      g.base += amount_in_lei(reports_amount_or_zero(st.optional_text_view(2).value_or("")),
                              currency, rate, number);
      g.vat += amount_in_lei(reports_amount_or_zero(st.optional_text_view(3).value_or("")),
                             currency, rate, number);
      ++g.count;
    }
  }
  {
    auto st = conn->prepare(kReportsSettledAdvances);
    st.bind(1, from).bind(2, to).bind(3, company_id);
    std::string number;
    while (st.step()) {
      Decimal percent = reports_amount_or_zero(st.optional_text_view(0).value_or(""));
      if (percent > Decimal() && percent < Decimal(1)) percent = percent * 100;
      const std::string_view currency = st.optional_text_view(4).value_or("");
      const auto rate = usable_exchange_rate(optional_real(st, 5));
      if (!util::is_ron(currency)) number = reports_text_or_empty(st, 6);
      const Decimal settled_base = amount_in_lei(
          reports_amount_or_zero(st.optional_text_view(2).value_or("")), currency, rate, number);
      const Decimal settled_vat = amount_in_lei(
          reports_amount_or_zero(st.optional_text_view(3).value_or("")), currency, rate, number);
      Group& g = group_of(percent, *st.optional_text_view(1));
      g.base -= settled_base;
      g.vat -= settled_vat;
      base -= settled_base;
      vat -= settled_vat;
      total -= settled_base + settled_vat;
    }
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  snapshot.done();
  report.total_base = reports_cents(base).to_string();
  report.total_vat = reports_cents(vat).to_string();
  report.total_amount = reports_cents(total).to_string();
  for (auto& [key, g] : groups) {
    report.vat_groups.push_back({reports_cents(*Decimal::parse(g.rate)).to_string(), key.second,
                                 reports_cents(g.base).to_string(),
                                 reports_cents(g.vat).to_string(), g.count});
  }
  report.generated_at = util::unix_seconds_now();
  return report;
}

InvoiceRegister read_invoice_register(Pool& pool, const std::optional<std::string>& company_id,
                                      const std::optional<std::string>& from,
                                      const std::optional<std::string>& to) {
  auto conn = pool.acquire();
  ReadSnapshot snapshot(*conn);
  InvoiceRegister out;
  {
    auto st = conn->prepare(kReportsRegister);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      InvoiceRegisterRow r{reports_text_or_empty(st, 0),
                           reports_text_or_empty(st, 1),
                           reports_text_or_empty(st, 2),
                           reports_text_or_empty(st, 3),
                           reports_text_or_empty(st, 4),
                           reports_text_or_empty(st, 5),
                           reports_text_or_empty(st, 6),
                           reports_text_or_empty(st, 7),
                           {},
                           {},
                           {}};
      if (r.currency.empty()) r.currency = "RON";
      const auto rate = usable_exchange_rate(optional_real(st, 11));
      auto lei = [&](int column) {
        return reports_cents(
            amount_in_lei(reports_cents(reports_amount_or_zero(reports_text_or_empty(st, column))),
                          r.currency, rate, r.full_number));
      };
      r.net = lei(8);
      r.vat = lei(9);
      r.total = lei(10);
      out.rows.push_back(std::move(r));
    }
  }
  if (company_id) {
    auto st = conn->prepare(kCompanyHeading);
    st.bind(1, *company_id);
    if (st.step()) out.heading = CompanyHeading{st.text(0), st.text(1), st.text(2)};
  }
  snapshot.done();
  return out;
}

}  // namespace tovanel::db
