#include "db/payments/aging.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "db/adjustments/fx_revaluation.hpp"
#include "db/payments/summaries.hpp"
#include "db/reports/reports.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/id_index.hpp"
#include "util/text.hpp"
#include "util/text_map.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

// Only the invoices still open on the as-of day are read: the rest are settled for good by
// then (aging_receivables keeps the day from which each one is), however long the history.
// An invoice paid only by amounts dated on or before that day, all plain, comes with its
// sum in bani; the others' payments and settled advances are read and summed here. What the
// order of issue decides (which of a partner's credits are used first, the order of
// partners of the same name) is put back from each open invoice's place in it (IssueKey).
// The customers are few beside their invoices: each is read once (kContact) instead of
// joined to every invoice.
constexpr const char* kReceivables =
    "SELECT invoice_id, total_amount, contact_id, due_date, storno_of_invoice_id, "
    "COALESCE(currency, 'RON'), exchange_rate, full_number, issue_date, number, status, "
    "paid_bani, last_paid FROM aging_receivables "
    "WHERE company_id = ?1 AND settled_from > ?2 AND issue_date <= ?2";
constexpr const char* kContact =
    "SELECT COALESCE(cui, ''), COALESCE(legal_name, '') FROM contacts WHERE id = ?1";
constexpr const char* kInvoicePayments =
    "SELECT amount FROM payments WHERE invoice_id = ?1 AND company_id = ?2 "
    "AND substr(paid_at, 1, 10) <= ?3";
// A settled advance is paid already: a final invoice's customer owes what it leaves.
constexpr const char* kInvoiceSettlements =
    "SELECT advance_base, advance_vat FROM advance_invoice_settlements "
    "WHERE company_id = ?1 AND final_invoice_id = ?2";
constexpr const char* kPayables =
    "SELECT id, issuer_cui, issuer_name, total_amount, issue_date, COALESCE(currency, 'RON'), "
    "exchange_rate, COALESCE(number, '') FROM received_invoices "
    "WHERE company_id = ?1 AND status <> 'REJECTED' AND issue_date <= ?2";
constexpr const char* kPayablePayments =
    "SELECT received_invoice_id, amount FROM received_invoice_payments WHERE company_id = ?1 "
    "AND substr(paid_at, 1, 10) <= ?2";
// Each foreign invoice's month-end revaluations up to the as-of month, oldest first.
constexpr const char* kRevaluedRates =
    "SELECT invoice_id, period, month_end_rate FROM fx_revaluation WHERE company_id = ?1 "
    "AND invoice_kind = ?2 AND period <= substr(?3, 1, 7) ORDER BY period, invoice_id";
constexpr const char* kPaymentTerms =
    "SELECT cui, COALESCE(payment_term_days, 0) FROM contacts WHERE company_id = ?1 AND "
    "cui IS NOT NULL ORDER BY created_at, rowid";

// Terms beyond this many days (about 27,000 years) are taken as this long, so no date
// arithmetic can leave its range.
constexpr long long kMaxTermDays = 10'000'000;

Decimal aging_cents(const Decimal& value) {
  return value.round_dp(2, RoundingMode::HalfAwayFromZero);
}

const Decimal& threshold() {
  static const Decimal value = Decimal::from_scaled(1, 2);
  return value;
}

std::optional<long long> day_number(std::string_view text) {
  const auto date = util::parse_iso_date(text);
  if (!date) return std::nullopt;
  return std::chrono::sys_days(*date).time_since_epoch().count();
}

// Where an open invoice's id is kept: the ids of a run share one buffer (AgingGroups), so
// an open invoice costs no allocation of its own.
struct IdSpan {
  std::size_t at = 0;
  std::size_t size = 0;
};

constexpr std::uint32_t kNoOpen = UINT32_MAX;

// The open invoices of a run are kept in one list (AgingGroups), each group's chained from
// its first: a partner's invoices cost no list of their own.
struct Open {
  long long days = 0;
  Decimal amount;  // above zero
  IdSpan id;
  std::uint32_t next = kNoOpen;  // the group's next open invoice
};

// An issued invoice's place in the order of issue: date, number, status, id.
struct IssueKey {
  std::string date;
  std::int64_t number = 0;
  std::string status;
  std::string id;
};

struct IssueView {
  std::string_view date;
  std::int64_t number = 0;
  std::string_view status;
  std::string_view id;

  IssueView() = default;
  IssueView(std::string_view d, std::int64_t n, std::string_view s, std::string_view i)
      : date(d), number(n), status(s), id(i) {}
  explicit IssueView(const IssueKey& k) : IssueView(k.date, k.number, k.status, k.id) {}
  IssueKey key() const { return {std::string(date), number, std::string(status), std::string(id)}; }
  bool operator<(const IssueView& o) const {
    return std::tie(date, number, status, id) < std::tie(o.date, o.number, o.status, o.id);
  }
};

struct Credit {
  std::optional<std::string> cancels;  // the invoice a storno cancels
  long long days = 0;
  Decimal amount;   // above zero: the credit's size
  IssueKey issued;  // receivables only: credits are used in the order of their issue
};

struct AgingGroup {
  std::string cui;
  std::string name;
  std::uint32_t first_open = kNoOpen, last_open = kNoOpen;
  Decimal open_sums[5];  // the open amounts by bucket, as they came
  std::vector<Credit> credits;
  IssueKey first;  // receivables only: the group's first open invoice in the order of issue
};

// Groups in the order their first invoice came, found by key.
class AgingGroups {
 public:
  AgingGroup& at(const std::string& key, const std::string& cui, const std::string& name) {
    auto [it, added] = index_.try_emplace(key, groups_.size());
    if (added) groups_.push_back({cui, name, kNoOpen, kNoOpen, {}, {}, {}});
    return groups_[it->second];
  }
  AgingGroup* find(std::string_view key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &groups_[it->second];
  }
  std::vector<AgingGroup>& all() { return groups_; }

  void add_open(AgingGroup& group, std::string_view id, long long days, const Decimal& amount) {
    const auto at = static_cast<std::uint32_t>(opens_.size());
    opens_.push_back({days, amount, {ids_.size(), id.size()}, kNoOpen});
    ids_ += id;
    group.open_sums[aging_bucket(days)] += amount;
    if (group.last_open == kNoOpen)
      group.first_open = at;
    else
      opens_[group.last_open].next = at;
    group.last_open = at;
  }
  // The group's open invoices in the order they came.
  void opens_of(const AgingGroup& group, std::vector<Open*>& out) {
    out.clear();
    for (auto i = group.first_open; i != kNoOpen; i = opens_[i].next) out.push_back(&opens_[i]);
  }
  std::string_view id(const Open& open) const {
    return std::string_view(ids_).substr(open.id.at, open.id.size);
  }

 private:
  // Found by the row's text itself: no key is copied for the invoices of a known partner.
  util::TextMap<std::size_t> index_;
  std::vector<AgingGroup> groups_;
  std::vector<Open> opens_;
  std::string ids_;
};

struct Partner {
  std::string cui;
  std::string name;
};

// The supplier payments dated on or before the as-of date, kept as read and found by the
// invoice they pay. The received invoices are then read once and aged as they come: a
// settled invoice costs no record, and only the amounts of an invoice of the run are parsed.
// The texts share one buffer: a hundred thousand payments are as many small rows, not an
// allocation each.
class PaidAmounts {
 public:
  void read(Connection& conn, const char* sql, const std::string& company_id,
            const std::string& as_of, std::string_view context) {
    auto st = conn.prepare(sql);
    st.bind(1, company_id).bind(2, as_of);
    while (st.step()) {
      Row& row = rows_.emplace_back(Row{{}, {}, context});
      row.invoice_id = keep(st.optional_text_view(0).value_or(std::string_view()));
      row.amount = keep(st.optional_text_view(1).value_or(std::string_view()));
    }
  }

  // After the last read: each invoice's rows are chained from its first one.
  void index() {
    index_.emplace(rows_.size(), [&](std::size_t i) { return text(rows_[i].invoice_id); });
    next_.assign(rows_.size(), kNone);
    for (std::size_t i = rows_.size(); i-- > 0;) {
      const std::uint32_t first = *index_->find(text(rows_[i].invoice_id));
      if (first == i) continue;
      next_[i] = next_[first];
      next_[first] = static_cast<std::uint32_t>(i);
    }
  }

  Decimal of(std::string_view invoice_id) const {
    Decimal sum;
    for (auto i = index_->find(invoice_id).value_or(kNone); i != kNone; i = next_[i]) {
      sum += read_stored_money(rows_[i].context, text(rows_[i].amount));
    }
    return sum;
  }

 private:
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  struct Row {
    Span invoice_id;
    Span amount;
    std::string_view context;
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;

  Span keep(std::string_view text) {
    const Span span{texts_.size(), text.size()};
    texts_ += text;
    return span;
  }
  std::string_view text(Span span) const {
    return std::string_view(texts_).substr(span.at, span.size);
  }

  std::string texts_;
  std::deque<Row> rows_;  // grows without moving what it holds
  std::optional<util::IdIndex> index_;
  std::vector<std::uint32_t> next_;
};

// The rate at which the ledger carries each revalued foreign invoice on the as-of day: that
// of its latest revaluation whose note, dated its month's last bank day, is on or before that
// day. A payment after it takes off the lei of its share at the same rate (its difference
// from the day's rate goes to 665/765), so what is left open counts at that rate too.
class RevaluedRates {
 public:
  RevaluedRates(Connection& conn, const std::string& company_id, const std::string& as_of,
                std::string_view invoice_kind) {
    if (!util::parse_iso_date(as_of)) return;
    auto st = conn.prepare(kRevaluedRates);
    st.bind(1, company_id).bind(2, invoice_kind).bind(3, as_of);
    std::string period;
    bool booked = false;
    while (st.step()) {
      if (st.optional_text_view(1).value_or(std::string_view()) != period) {
        period = st.text(1);
        booked = last_bank_day_of_month(period) <= as_of;
      }
      if (!booked) continue;
      rates_.insert_or_assign(st.text(0), read_stored_money("aging.revaluation.rate", st.text(2)));
    }
  }

  const Decimal* of(std::string_view invoice_id) const {
    if (rates_.empty()) return nullptr;
    const auto it = rates_.find(invoice_id);
    return it == rates_.end() ? nullptr : &it->second;
  }

 private:
  util::TextMap<Decimal> rates_;
};

// What is left open valued in lei: at the rate of the document's latest revaluation when it
// has one, else at its stored rate (the currency in `column`, the rate in the next one).
Decimal open_in_lei(const Statement& st, int column, const Decimal& left, std::string_view document,
                    const Decimal* revalued) {
  const auto currency = st.optional_text_view(column).value_or(std::string_view());
  if (revalued != nullptr && !util::is_ron(currency)) return aging_cents(left * *revalued);
  const auto rate = usable_exchange_rate(
      st.is_null(column + 1) ? std::nullopt : std::optional(st.real(column + 1)));
  return aging_cents(amount_in_lei(left, currency, rate, document));
}

// The same, the document's name built by `document()` only for a foreign amount, the one
// whose missing rate is reported by it.
template <class Name>
Decimal open_in_lei_named(const Statement& st, int column, const Decimal& left,
                          const Name& document, const Decimal* revalued) {
  const bool lei = util::is_ron(st.optional_text_view(column).value_or(std::string_view()));
  return open_in_lei(st, column, left, lei ? std::string() : document(), revalued);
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

void add_to(AgingGroups& groups, AgingGroup& group, std::string_view id,
            const std::optional<std::string>& cancels, long long days, const Decimal& left,
            const IssueView& issued = {}) {
  if (left.is_negative()) {
    group.credits.push_back({cancels, days, -left, issued.key()});
  } else {
    groups.add_open(group, id, days, left);
  }
}

// Settles the group's credits against its open amounts; answers the six amounts. `open`
// is room for the group's open invoices, reused from group to group.
void settle(AgingGroups& groups, AgingGroup& g, Decimal (&amounts)[6], std::vector<Open*>& open) {
  // Without credits the open amounts stand as they are: nothing to order or match.
  if (g.credits.empty()) {
    for (int b = 0; b < 5; ++b) amounts[1 + b] = g.open_sums[b];
    for (int b = 1; b < 6; ++b) amounts[0] += amounts[b];
    return;
  }
  groups.opens_of(g, open);
  for (auto& credit : g.credits) {
    if (!credit.cancels) continue;
    for (std::size_t i = 0; i < open.size() && !credit.amount.is_zero(); ++i) {
      if (groups.id(*open[i]) != *credit.cancels) continue;
      const Decimal used = std::min(credit.amount, open[i]->amount);
      open[i]->amount -= used;
      credit.amount -= used;
    }
  }
  // What is left goes against the oldest open amounts first.
  std::vector<Open*> oldest = open;
  std::stable_sort(oldest.begin(), oldest.end(), [&](const Open* a, const Open* b) {
    if (a->days != b->days) return a->days > b->days;
    return groups.id(*a) < groups.id(*b);
  });
  std::size_t next = 0;
  for (auto& credit : g.credits) {
    while (!credit.amount.is_zero() && next < oldest.size()) {
      Open& o = *oldest[next];
      const Decimal used = std::min(credit.amount, o.amount);
      o.amount -= used;
      credit.amount -= used;
      if (o.amount.is_zero()) ++next;
    }
  }
  for (const Open* o : open) amounts[1 + aging_bucket(o->days)] += o->amount;
  for (const auto& credit : g.credits) amounts[1 + aging_bucket(credit.days)] -= credit.amount;
  for (int b = 1; b < 6; ++b) amounts[0] += amounts[b];
}

AgingReport finish(std::string as_of, AgingDirection direction, AgingGroups& groups) {
  AgingReport report;
  report.as_of = std::move(as_of);
  report.direction = direction;
  std::vector<Open*> open;
  for (auto& g : groups.all()) {
    Decimal amounts[6];
    settle(groups, g, amounts, open);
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

// The totals line alone: each partner's amounts are in cents, so their sum is the sum of
// the rows the report would write, without writing them.
AgingRow totals_of(AgingGroups& groups) {
  Decimal sums[6];
  std::vector<Open*> open;
  for (auto& g : groups.all()) {
    Decimal amounts[6];
    settle(groups, g, amounts, open);
    for (int i = 0; i < 6; ++i) sums[i] += amounts[i];
  }
  return format_aging_row({}, {}, sums);
}

// Open or not is decided in the document's currency; only what is left open needs its rate,
// so a settled foreign invoice without one does not stop the report.
std::optional<Decimal> open_left(const Statement& st, int total_column, std::string_view context,
                                 const Decimal& paid) {
  const auto total = st.optional_text_view(total_column).value_or(std::string_view());
  return left_open(aging_cents(read_stored_money(context, total)), aging_cents(paid));
}

// What an invoice's payments dated on or before the as-of day and its settled advances add
// up to, read one by one where the stored sum in bani cannot be taken.
class PaidOfInvoice {
 public:
  PaidOfInvoice(Connection& conn, const std::string& company_id, const std::string& as_of)
      : payments_(conn.prepare(kInvoicePayments)),
        settlements_(conn.prepare(kInvoiceSettlements)),
        company_id_(company_id),
        as_of_(as_of) {}

  Decimal of(std::string_view invoice_id) {
    Decimal sum;
    payments_.reset();
    payments_.bind(1, invoice_id).bind(2, company_id_).bind(3, as_of_);
    while (payments_.step()) sum += money(payments_, 0, "aging.receivable.payment");
    settlements_.reset();
    settlements_.bind(1, company_id_).bind(2, invoice_id);
    while (settlements_.step()) {
      sum += money(settlements_, 0, "aging.receivable.settlement");
      sum += money(settlements_, 1, "aging.receivable.settlement");
    }
    return sum;
  }

 private:
  static Decimal money(const Statement& st, int column, std::string_view context) {
    return read_stored_money(context, st.optional_text_view(column).value_or(std::string_view()));
  }

  Statement payments_;
  Statement settlements_;
  const std::string& company_id_;
  const std::string& as_of_;
};

// Each group's credits, and the groups themselves when the rows are written, in the order
// their invoices were issued.
void in_issue_order(std::vector<AgingGroup>& groups, bool rows) {
  if (rows) {
    std::sort(groups.begin(), groups.end(), [](const AgingGroup& a, const AgingGroup& b) {
      return IssueView(a.first) < IssueView(b.first);
    });
  }
  for (auto& g : groups) {
    std::sort(g.credits.begin(), g.credits.end(), [](const Credit& a, const Credit& b) {
      return IssueView(a.issued) < IssueView(b.issued);
    });
  }
}

// The open receivables by contact id. The partners' names and the order of their first
// invoices are read only when the rows are written (`rows`): the totals need neither.
void receivables(Pool& pool, const std::string& company_id, const std::string& as_of, bool rows,
                 AgingGroups& groups) {
  auto conn = pool.acquire();
  PaidOfInvoice paid_of(*conn, company_id, as_of);
  const RevaluedRates revalued(*conn, company_id, as_of, "ISSUED");
  const auto as_of_day = day_number(as_of);
  auto contact = conn->prepare(kContact);
  // An open foreign invoice without a usable rate stops the report; the first one issued is
  // named, as a report read in the order of issue would.
  std::optional<std::pair<IssueKey, std::exception_ptr>> unrated;
  auto st = conn->prepare(kReceivables);
  st.bind(1, company_id).bind(2, as_of);
  std::string due_text;
  std::optional<long long> due_day = day_number(due_text);
  while (st.step()) {
    const auto text = [&](int column) {
      return st.optional_text_view(column).value_or(std::string_view());
    };
    const auto id = text(0);
    // The sum in bani holds every payment when none is dated after the as-of day.
    const bool summed = !st.is_null(11) && (st.is_null(12) || text(12) <= as_of);
    const Decimal paid = summed ? Decimal::from_scaled(st.int64(11), 2) : paid_of.of(id);
    const auto left = open_left(st, 1, "aging.receivable.total", paid);
    if (!left) continue;
    // The place in the order of issue is read only where it decides something: the rows'
    // order, a credit's turn, the first unrated invoice.
    const auto issued = [&] { return IssueView(text(8), st.int64(9), text(10), id); };
    Decimal lei;
    try {
      lei = open_in_lei(st, 5, *left, text(7), revalued.of(id));
    } catch (const AppError&) {
      if (!unrated || issued() < IssueView(unrated->first)) {
        unrated.emplace(issued().key(), std::current_exception());
      }
      continue;
    }
    AgingGroup* group = groups.find(text(2));
    if (group == nullptr) {
      const std::string key(text(2));
      // Fiscal code and name by contact id; a missing contact has empty texts.
      Partner partner;
      if (rows) {
        contact.reset();
        contact.bind(1, key);
        if (contact.step()) partner = {contact.text(0), contact.text(1)};
      }
      group = &groups.at(key, partner.cui, partner.name);
      if (rows) group->first = issued().key();
    } else if (rows && issued() < IssueView(group->first)) {
      group->first = issued().key();
    }
    // Invoices read one after the other mostly share their due day: the last one is kept.
    if (text(3) != due_text) {
      due_text = text(3);
      due_day = day_number(due_text);
    }
    const long long days = as_of_day && due_day ? *as_of_day - *due_day : 0;
    if (lei.is_negative())
      add_to(groups, *group, id, st.optional_text(4), days, lei, issued());
    else
      add_to(groups, *group, id, std::nullopt, days, lei);
  }
  if (unrated) std::rethrow_exception(unrated->second);
  in_issue_order(groups.all(), rows);
}

// The open payables by the issuer's fiscal code as stored.
void payables(Pool& pool, const std::string& company_id, const std::string& as_of,
              AgingGroups& groups) {
  auto conn = pool.acquire();
  std::unordered_map<std::string, long long> terms;
  {
    auto st = conn->prepare(kPaymentTerms);
    st.bind(1, company_id);
    while (st.step()) {
      const long long term = std::clamp<long long>(st.int64(1), -kMaxTermDays, kMaxTermDays);
      terms[util::normalize_cui(st.text(0))] = term;
    }
  }
  PaidAmounts paid;
  paid.read(*conn, kPayablePayments, company_id, as_of, "aging.payable.payment");
  paid.index();
  const RevaluedRates revalued(*conn, company_id, as_of, "RECEIVED");
  // The term of each issuer text as stored, normalised once per issuer and found by the
  // row's text: nothing is copied for an issuer already met.
  util::TextMap<long long> issuer_terms;
  const auto as_of_day = day_number(as_of);
  std::string issue_text;
  std::optional<long long> issue_day = day_number(issue_text);
  auto st = conn->prepare(kPayables);
  st.bind(1, company_id).bind(2, as_of);
  const auto text = [&](int column) {
    return st.optional_text_view(column).value_or(std::string_view());
  };
  while (st.step()) {
    const auto id = text(0);
    const auto left = open_left(st, 3, "aging.payable.total", paid.of(id));
    if (!left) continue;
    const auto key = text(1);
    auto term = issuer_terms.find(key);
    if (term == issuer_terms.end()) {
      const auto found = terms.find(util::normalize_cui(key));
      term = issuer_terms.emplace(std::string(key), found == terms.end() ? 0 : found->second).first;
    }
    // Rows read one after the other mostly share their issue day: the last one is kept.
    if (text(4) != issue_text) {
      issue_text = text(4);
      issue_day = day_number(issue_text);
    }
    const long long days = as_of_day && issue_day ? *as_of_day - (*issue_day + term->second) : 0;
    const auto name = text(2);
    const Decimal lei = open_in_lei_named(
        st, 5, *left, [&] { return std::string(name) + " " + std::string(text(7)); },
        revalued.of(id));
    // The group of the issuer text as stored, named as its first open invoice names it.
    AgingGroup* group = groups.find(key);
    if (group == nullptr) {
      const std::string k(key);
      group = &groups.at(k, k, std::string(name));
    }
    add_to(groups, *group, id, std::nullopt, days, lei);
  }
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
  AgingGroups groups;
  if (direction == AgingDirection::Receivable)
    receivables(pool, company_id, as_of, true, groups);
  else
    payables(pool, company_id, as_of, groups);
  return finish(as_of, direction, groups);
}

AgingRow compute_aging_totals(Pool& pool, const std::string& company_id, const std::string& as_of,
                              AgingDirection direction) {
  AgingGroups groups;
  if (direction == AgingDirection::Receivable)
    receivables(pool, company_id, as_of, false, groups);
  else
    payables(pool, company_id, as_of, groups);
  return totals_of(groups);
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
