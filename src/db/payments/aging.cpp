#include "db/payments/aging.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "db/payments/summaries.hpp"
#include "db/row.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kReceivables =
    "SELECT i.id, COALESCE(i.contact_id, ''), i.due_date, i.total_amount, i.storno_of_invoice_id, "
    "COALESCE(c.cui, ''), COALESCE(c.legal_name, '') FROM invoices i "
    "LEFT JOIN contacts c ON c.id = i.contact_id "
    "WHERE i.company_id = ?1 AND i.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED') "
    "AND i.issue_date <= ?2 ORDER BY i.contact_id, i.due_date, i.id";
// Only sums are taken from the payments, so their order does not matter.
constexpr const char* kReceivablePayments =
    "SELECT p.invoice_id, p.amount FROM payments p JOIN invoices i ON i.id = p.invoice_id "
    "WHERE p.company_id = ?1 AND i.company_id = ?1 "
    "AND i.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED') AND i.issue_date <= ?2 "
    "AND substr(p.paid_at, 1, 10) <= ?2";
constexpr const char* kPayables =
    "SELECT id, issuer_cui, issuer_name, total_amount, issue_date FROM received_invoices "
    "WHERE company_id = ?1 AND status <> 'REJECTED' AND issue_date <= ?2 "
    "ORDER BY issuer_cui, issue_date, id";
constexpr const char* kPayablePayments =
    "SELECT p.received_invoice_id, p.amount FROM received_invoice_payments p "
    "JOIN received_invoices r ON r.id = p.received_invoice_id "
    "WHERE p.company_id = ?1 AND r.company_id = ?1 AND r.status <> 'REJECTED' "
    "AND r.issue_date <= ?2 AND substr(p.paid_at, 1, 10) <= ?2";
constexpr const char* kPaymentTerms =
    "SELECT cui, COALESCE(payment_term_days, 0) FROM contacts WHERE company_id = ?1 AND "
    "cui IS NOT NULL ORDER BY created_at, rowid";

// Terms beyond this many days (about 27,000 years) are taken as this long, so no date
// arithmetic can leave its range.
constexpr long long kMaxTermDays = 10'000'000;

Decimal cents(const Decimal& value) { return value.round_dp(2, RoundingMode::HalfAwayFromZero); }

const Decimal& threshold() {
  static const Decimal value = Decimal::from_scaled(1, 2);
  return value;
}

std::optional<long long> day_number(std::string_view text) {
  const auto date = util::parse_iso_date(text);
  if (!date) return std::nullopt;
  return std::chrono::sys_days(*date).time_since_epoch().count();
}

struct Open {
  long long days = 0;
  Decimal amount;  // above zero
};

struct Credit {
  std::optional<std::string> cancels;  // the invoice a storno cancels
  long long days = 0;
  Decimal amount;  // above zero: the credit's size
};

struct Group {
  std::string cui;
  std::string name;
  std::vector<Open> open;
  std::vector<std::string> open_ids;
  std::vector<Credit> credits;
};

// Groups in the order their first invoice came, found by key.
class Groups {
 public:
  // The invoices come ordered by key, so the last group found is usually the one asked.
  Group& at(const std::string& key, const std::string& cui, const std::string& name) {
    if (last_ < groups_.size() && key == last_key_) return groups_[last_];
    auto [it, added] = index_.try_emplace(key, groups_.size());
    if (added) groups_.push_back({cui, name, {}, {}, {}});
    last_key_ = key;
    last_ = it->second;
    return groups_[last_];
  }
  std::vector<Group>& all() { return groups_; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
  std::string last_key_;
  std::size_t last_ = static_cast<std::size_t>(-1);
};

using PaidMap = std::unordered_map<std::string, Decimal>;

PaidMap read_paid(Connection& conn, const char* sql, const std::string& company_id,
                  const std::string& as_of, std::string_view context) {
  PaidMap paid;
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, as_of);
  while (st.step()) {
    paid[st.text(0)] += read_stored_money(context, st.text(1));
  }
  return paid;
}

// What an invoice leaves open: an amount above zero, a credit (negative), or nothing
// when settled within 0.01 (an overpaid invoice is settled, not a credit).
std::optional<Decimal> left_open(const Decimal& total, const Decimal& paid) {
  if (total.is_negative()) {
    const Decimal credit = total + paid;
    if (-credit > threshold()) return credit;
    return std::nullopt;
  }
  const Decimal open = total - paid;
  if (open > threshold()) return open;
  return std::nullopt;
}

void add_to(Group& group, const std::string& id, const std::optional<std::string>& cancels,
            long long days, const Decimal& left) {
  if (left.is_negative()) {
    group.credits.push_back({cancels, days, -left});
  } else {
    group.open.push_back({days, left});
    group.open_ids.push_back(id);
  }
}

// Settles the group's credits against its open amounts; answers the six amounts.
void settle(Group& g, Decimal (&amounts)[6]) {
  for (auto& credit : g.credits) {
    if (!credit.cancels) continue;
    for (std::size_t i = 0; i < g.open.size() && !credit.amount.is_zero(); ++i) {
      if (g.open_ids[i] != *credit.cancels) continue;
      const Decimal used = std::min(credit.amount, g.open[i].amount);
      g.open[i].amount -= used;
      credit.amount -= used;
    }
  }
  // What is left goes against the oldest open amounts first.
  std::vector<std::size_t> oldest(g.open.size());
  for (std::size_t i = 0; i < oldest.size(); ++i) oldest[i] = i;
  std::stable_sort(oldest.begin(), oldest.end(),
                   [&](std::size_t a, std::size_t b) { return g.open[a].days > g.open[b].days; });
  std::size_t next = 0;
  for (auto& credit : g.credits) {
    while (!credit.amount.is_zero() && next < oldest.size()) {
      Open& open = g.open[oldest[next]];
      const Decimal used = std::min(credit.amount, open.amount);
      open.amount -= used;
      credit.amount -= used;
      if (open.amount.is_zero()) ++next;
    }
  }
  for (const auto& open : g.open) amounts[1 + aging_bucket(open.days)] += open.amount;
  for (const auto& credit : g.credits) amounts[1 + aging_bucket(credit.days)] -= credit.amount;
  for (int b = 1; b < 6; ++b) amounts[0] += amounts[b];
}

AgingReport finish(std::string as_of, AgingDirection direction, std::vector<Group>& groups) {
  AgingReport report;
  report.as_of = std::move(as_of);
  report.direction = direction;
  for (auto& g : groups) {
    Decimal amounts[6];
    settle(g, amounts);
    bool any = false;
    for (int b = 1; b < 6; ++b) any = any || !amounts[b].is_zero();
    if (!any) continue;
    report.rows.push_back(format_aging_row(std::move(g.cui), std::move(g.name), amounts));
  }
  std::stable_sort(
      report.rows.begin(), report.rows.end(),
      [](const AgingRow& a, const AgingRow& b) { return a.partner_name < b.partner_name; });
  report.totals = sum_aging_totals(report.rows);
  return report;
}

AgingReport receivables(Pool& pool, const std::string& company_id, const std::string& as_of) {
  auto conn = pool.acquire();
  const PaidMap paid =
      read_paid(*conn, kReceivablePayments, company_id, as_of, "aging.receivable.payment");
  const auto as_of_day = day_number(as_of);
  Groups groups;
  auto st = conn->prepare(kReceivables);
  st.bind(1, company_id).bind(2, as_of);
  while (st.step()) {
    const std::string id = st.text(0);
    const std::string key = st.text(1);
    const auto due_day = day_number(st.text(2));
    const Decimal total = cents(read_stored_money("aging.receivable.total", st.text(3)));
    const auto p = paid.find(id);
    const Decimal paid_sum = p == paid.end() ? Decimal() : cents(p->second);
    const long long days = as_of_day && due_day ? *as_of_day - *due_day : 0;
    if (const auto left = left_open(total, paid_sum)) {
      add_to(groups.at(key, st.text(5), st.text(6)), id, st.optional_text(4), days, *left);
    }
  }
  return finish(as_of, AgingDirection::Receivable, groups.all());
}

AgingReport payables(Pool& pool, const std::string& company_id, const std::string& as_of) {
  auto conn = pool.acquire();
  const PaidMap paid =
      read_paid(*conn, kPayablePayments, company_id, as_of, "aging.payable.payment");
  std::unordered_map<std::string, long long> terms;
  {
    auto st = conn->prepare(kPaymentTerms);
    st.bind(1, company_id);
    while (st.step()) {
      const long long term = std::clamp<long long>(st.int64(1), -kMaxTermDays, kMaxTermDays);
      terms[util::normalize_cui(st.text(0))] = term;
    }
  }
  const auto as_of_day = day_number(as_of);
  Groups groups;
  auto st = conn->prepare(kPayables);
  st.bind(1, company_id).bind(2, as_of);
  std::string cui;
  long long term_days = 0;
  while (st.step()) {
    const std::string id = st.text(0);
    if (cui.empty() || st.text(1) != cui) {  // ordered by issuer: one look-up per issuer
      cui = st.text(1);
      const auto term = terms.find(util::normalize_cui(cui));
      term_days = term == terms.end() ? 0 : term->second;
    }
    const auto issue_day = day_number(st.text(4));
    const Decimal total = cents(read_stored_money("aging.payable.total", st.text(3)));
    const auto p = paid.find(id);
    const Decimal paid_sum = p == paid.end() ? Decimal() : cents(p->second);
    const long long days = as_of_day && issue_day ? *as_of_day - (*issue_day + term_days) : 0;
    if (const auto left = left_open(total, paid_sum)) {
      add_to(groups.at(cui, cui, st.text(2)), id, std::nullopt, days, *left);
    }
  }
  return finish(as_of, AgingDirection::Payable, groups.all());
}

}  // namespace

std::string_view aging_direction_word(AgingDirection direction) {
  return direction == AgingDirection::Receivable ? "RECEIVABLE" : "PAYABLE";
}

std::optional<AgingDirection> parse_aging_direction(std::string_view word) {
  if (word == "RECEIVABLE") return AgingDirection::Receivable;
  if (word == "PAYABLE") return AgingDirection::Payable;
  return std::nullopt;
}

int aging_bucket(long long days) {
  if (days <= 0) return 0;
  if (days <= 30) return 1;
  if (days <= 60) return 2;
  if (days <= 90) return 3;
  return 4;
}

AgingReport compute_aging_buckets(Pool& pool, const std::string& company_id,
                                  const std::string& as_of, AgingDirection direction) {
  return direction == AgingDirection::Receivable ? receivables(pool, company_id, as_of)
                                                 : payables(pool, company_id, as_of);
}

AgingRow format_aging_row(std::string partner_cui, std::string partner_name,
                          const Decimal (&amounts)[6]) {
  auto text = [](const Decimal& v) { return v.to_string_fixed(2, RoundingMode::HalfAwayFromZero); };
  return {std::move(partner_cui), std::move(partner_name), text(amounts[0]), text(amounts[1]),
          text(amounts[2]),       text(amounts[3]),        text(amounts[4]), text(amounts[5])};
}

AgingRow sum_aging_totals(const std::vector<AgingRow>& rows) {
  Decimal sums[6];
  for (const auto& r : rows) {
    const std::string* fields[6] = {
        &r.total_outstanding, &r.current, &r.d130, &r.d3160, &r.d6190, &r.over90};
    for (int i = 0; i < 6; ++i) sums[i] += read_stored_money("aging.totals", *fields[i]);
  }
  return format_aging_row({}, {}, sums);
}

AgingRow empty_aging_totals() {
  const Decimal zeros[6];
  return format_aging_row({}, {}, zeros);
}

}  // namespace tovanel::db
