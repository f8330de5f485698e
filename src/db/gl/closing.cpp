#include "db/gl/closing.hpp"

#include <map>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/posting.hpp"
#include "db/gl/revenue_base.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kLockedClose =
    "Perioada {} este blocată ({lock}) — închiderea de perioadă nu poate fi "
    "repostată. Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLockedTax =
    "Perioada {} este blocată ({lock}) — impozitul pe venit/profit nu poate fi "
    "repostat. Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLockedAnnual =
    "Perioada {} este blocată ({lock}) — închiderea anuală nu poate fi repostată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLockedAnnualEntry =
    "Perioada {} este blocată ({lock}) — închiderea anuală {} nu poate fi "
    "(re)postată. Deblocați perioada pentru a continua.";
constexpr std::string_view kLockedVat =
    "Perioada {} este blocată ({lock}) — închiderea TVA ar modifica cifrele "
    "declarate. Deblocați perioada.";
constexpr std::string_view kGlClosingBadRangeDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kGlClosingOverlap =
    "Intervalul {} … {} se suprapune cu {} deja înregistrată pentru {} … {} — o lună nu poate "
    "fi închisă de două ori. Repostați exact același interval sau alegeți un interval care nu "
    "se suprapune.";

constexpr const char* kGlClosingNames =
    "SELECT account_code, account_name FROM chart_of_accounts WHERE company_id = ?1";
constexpr const char* kPnlBalances =
    "SELECT e.account_code, gl_sum(e.debit), gl_sum(e.credit) "
    "FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "AND j.source_type <> 'PNL_CLOSE' AND (e.account_code LIKE '6%' OR e.account_code LIKE '7%') "
    "GROUP BY e.account_code ORDER BY e.account_code";
// The same balances from the day totals the triggers keep, less the lines of the range's
// own closing notes; the last column is 0 where a sum is no longer an integer.
constexpr const char* kPnlDayTotals =
    "SELECT account_code, odd_lines, debit_bani, credit_bani, "
    "typeof(debit_bani) = 'integer' AND typeof(credit_bani) = 'integer' FROM gl_day_totals "
    "WHERE company_id = ?1 AND account_code >= '6' AND account_code < '8' "
    "AND transaction_date >= ?2 AND transaction_date <= ?3";
// From the few closing notes to their lines: the planner, left alone, walks every class 6
// and 7 line of the ledger looking for them, or every note of the company's days (30 ms a
// month at 200,000 invoices a year) where the notes of one kind are a step of their index.
constexpr const char* kPnlCloseLines =
    "SELECT e.account_code, e.debit_bani, e.credit_bani "
    "FROM gl_journal j INDEXED BY idx_gl_journal_source CROSS JOIN gl_entry e "
    "ON e.journal_pk = j.id "
    "WHERE j.company_id = ?1 AND j.source_type = 'PNL_CLOSE' AND +j.transaction_date >= ?2 "
    "AND +j.transaction_date <= ?3 AND e.account_code >= '6' AND e.account_code < '8'";
constexpr const char* kBalance121 =
    "SELECT gl_sum(e.credit), gl_sum(e.debit) "
    "FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
    "WHERE j.company_id = ?1 AND e.account_code = '121' AND j.transaction_date >= ?2 "
    "AND j.transaction_date <= ?3 AND j.source_type <> 'ANNUAL_CLOSE'";
constexpr const char* kVatBalances =
    "SELECT gl_sum(CASE WHEN e.account_code = '4427' THEN e.credit END), "
    "gl_sum(CASE WHEN e.account_code = '4427' THEN e.debit END), "
    "gl_sum(CASE WHEN e.account_code = '4426' THEN e.debit END), "
    "gl_sum(CASE WHEN e.account_code = '4426' THEN e.credit END) "
    "FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
    "WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND j.transaction_date <= ?3 "
    "AND j.source_type <> 'VAT_CLOSE' AND e.account_code IN ('4426','4427')";
// Another range's closing of the same kind sharing a day with this range.
constexpr const char* kOverlapping =
    "SELECT source_id FROM gl_journal WHERE company_id = ?1 AND source_type = ?2 "
    "AND source_id <> ?3 AND instr(source_id, '_') > 0 "
    "AND substr(source_id, 1, instr(source_id, '_') - 1) <= ?5 "
    "AND substr(source_id, instr(source_id, '_') + 1) >= ?4 "
    "ORDER BY source_id LIMIT 1";

std::string gl_closing_money(const Decimal& d) { return gl_money_text(d); }

std::string range_id(std::string_view from, std::string_view to) {
  return fmt::format("{}_{}", from, to);
}

void refuse_locked_range(Pool& pool, std::string_view company_id, std::string_view from,
                         std::string_view to, std::string_view message, Booking booking) {
  const auto locked = list_locked_periods_in_range(pool, company_id, from, to, booking);
  if (!locked.empty())
    throw AppError::validation(
        fmt::format(fmt::runtime(message), util::iso_to_ro_month(locked.front()),
                    fmt::arg("lock", period_lock_kind(pool, company_id, locked.front(), booking))));
}

// Closing January and then the quarter would close January twice (and the quarter's
// note would carry January's balances again); only the same range may be reposted.
void refuse_overlap(Connection& conn, std::string_view company_id, std::string_view source_type,
                    std::string_view from, std::string_view to, std::string_view what) {
  auto st = conn.prepare(kOverlapping);
  st.bind(1, company_id).bind(2, source_type).bind(3, range_id(from, to)).bind(4, from).bind(5, to);
  if (!st.step()) return;
  const std::string other = st.text(0);
  const auto cut = other.find('_');
  throw AppError::validation(fmt::format(fmt::runtime(kGlClosingOverlap), from, to, what,
                                         other.substr(0, cut), other.substr(cut + 1)));
}

GlNote closing_note(std::string_view company_id, std::string source_type, std::string source_id,
                    std::string number, std::string_view date, std::string description) {
  GlNote note;
  note.company_id = std::string(company_id);
  note.journal_id = "DIVERSE";
  note.journal_type = source_type;
  note.source_type = std::move(source_type);
  note.source_id = std::move(source_id);
  note.transaction_date = std::string(date);
  note.description = std::move(description);
  note.number = std::move(number);
  return note;
}

// Replaces the note of the key with `lines`, or only removes it when there are none.
void post_or_clear(Connection& conn, const GlNote& note, const std::vector<GlNoteLine>& lines) {
  if (lines.empty())
    delete_gl_note(conn, note.company_id, note.source_type, note.source_id);
  else
    post_gl_note(conn, note, lines);
}

bool gl_closing_starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

const Decimal kMicroRate = Decimal::from_scaled(1, 2);
const Decimal kProfitRate = Decimal::from_scaled(16, 2);

Decimal gl_closing_at_least_zero(const Decimal& d) { return d.is_negative() ? Decimal() : d; }

// The micro-company's taxed revenue: the one base of the D100 and of the tax note.
Decimal micro_base(Pool& pool, std::string_view company_id, std::string_view period_from,
                   std::string_view period_to) {
  return sum_revenue_by_account(pool, company_id, period_from, period_to).value_or(Decimal());
}

}  // namespace

LedgerVat ledger_vat(Pool& pool, std::string_view company_id, std::string_view period_from,
                     std::string_view period_to) {
  LedgerVat vat;
  auto conn = pool.acquire();
  auto st = conn->prepare(kVatBalances);
  st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
  if (st.step()) {
    vat.collected = sum_column(st, 0) - sum_column(st, 1);
    vat.deductible = sum_column(st, 2) - sum_column(st, 3);
  }
  return vat;
}

// Net debits in bani per class 6 and 7 account from the day totals, without the range's
// closing notes; nullopt where a line is not plain bani and only its text can be summed.
std::optional<std::map<std::string, std::int64_t>> pnl_from_day_totals(Connection& conn,
                                                                       std::string_view company_id,
                                                                       std::string_view from,
                                                                       std::string_view to) {
  std::map<std::string, std::int64_t> net;
  const auto add = [&](const std::string& code, std::int64_t debit, std::int64_t credit) {
    std::int64_t& n = net[code];
    return !__builtin_add_overflow(n, debit, &n) && !__builtin_sub_overflow(n, credit, &n);
  };
  {
    auto st = conn.prepare(kPnlDayTotals);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      if (st.int64(1) != 0 || st.int64(4) == 0) return std::nullopt;
      if (!add(st.text(0), st.int64(2), st.int64(3))) return std::nullopt;
    }
  }
  auto st = conn.prepare(kPnlCloseLines);
  st.bind(1, company_id).bind(2, from).bind(3, to);
  while (st.step()) {
    if (st.is_null(1) || st.is_null(2)) return std::nullopt;
    if (!add(st.text(0), -st.int64(1), -st.int64(2))) return std::nullopt;
  }
  return net;
}

std::vector<std::pair<std::string, Decimal>> pnl_account_nets(Pool& pool,
                                                              std::string_view company_id,
                                                              std::string_view period_from,
                                                              std::string_view period_to) {
  auto conn = pool.acquire();
  Transaction snapshot(*conn, Transaction::Mode::Deferred);
  std::vector<std::pair<std::string, Decimal>> nets;
  if (const auto bani = pnl_from_day_totals(*conn, company_id, period_from, period_to)) {
    for (const auto& [code, net] : *bani) nets.emplace_back(code, Decimal::from_scaled(net, 2));
    return nets;
  }
  auto st = conn->prepare(kPnlBalances);
  st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
  while (st.step()) nets.emplace_back(st.text(0), round2(sum_column(st, 1) - sum_column(st, 2)));
  return nets;
}

std::vector<PnlNetDebit> pnl_net_debits(Pool& pool, std::string_view company_id,
                                        std::string_view period_from, std::string_view period_to) {
  const auto nets = pnl_account_nets(pool, company_id, period_from, period_to);
  std::unordered_map<std::string, std::string> names;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kGlClosingNames);
    st.bind(1, company_id);
    while (st.step()) names[st.text(0)] = st.text(1);
  }
  std::vector<PnlNetDebit> rows;
  for (const auto& [code, net] : nets) {
    if (net.is_zero()) continue;
    auto it = names.find(code);
    rows.push_back({code, it == names.end() ? code : it->second, net});
  }
  return rows;
}

ProfitAndLoss compute_income_tax(Pool& pool, std::string_view company_id,
                                 std::string_view tax_regime, std::string_view period_from,
                                 std::string_view period_to) {
  const auto rows = pnl_net_debits(pool, company_id, period_from, period_to);
  ProfitAndLoss p;
  p.period_from = std::string(period_from);
  p.period_to = std::string(period_to);
  p.tax_regime = std::string(tax_regime);
  Decimal op_rev, fin_rev, turnover, op_exp, fin_exp, booked_tax;
  for (const auto& row : rows) {
    const std::string_view code = row.account_code;
    if (code.empty() || row.net_debit.is_zero()) continue;
    if (code[0] == '7') {
      const Decimal amount = -row.net_debit;
      if (gl_closing_starts_with(code, "76") || gl_closing_starts_with(code, "78")) {
        fin_rev += amount;
      } else {
        op_rev += amount;
        if (gl_closing_starts_with(code, "70") || gl_closing_starts_with(code, "7411"))
          turnover += amount;
      }
      p.revenue_lines.push_back({row.account_code, row.account_name, gl_closing_money(amount)});
      p.closing_entries.push_back({row.account_code, "121", gl_closing_money(amount)});
    } else if (code[0] == '6') {
      const Decimal amount = row.net_debit;
      if (code == "691" || code == "698") {
        booked_tax += amount;
        continue;
      }
      if (gl_closing_starts_with(code, "66") || code == "686")
        fin_exp += amount;
      else
        op_exp += amount;
      p.expense_lines.push_back({row.account_code, row.account_name, gl_closing_money(amount)});
      p.closing_entries.push_back({"121", row.account_code, gl_closing_money(amount)});
    }
  }
  const Decimal total_rev = op_rev + fin_rev, total_exp = op_exp + fin_exp;
  const Decimal gross = total_rev - total_exp;
  Decimal tax;
  if (!booked_tax.is_zero()) {
    tax = booked_tax;
    p.income_tax_estimated = false;
  } else if (tax_regime == "micro") {
    tax = round2(micro_base(pool, company_id, period_from, period_to) * kMicroRate);
  } else {
    tax = round2(gl_closing_at_least_zero(gross) * kProfitRate);
  }
  p.operating_revenue = gl_closing_money(op_rev);
  p.cifra_afaceri = gl_closing_money(turnover);
  p.financial_revenue = gl_closing_money(fin_rev);
  p.total_revenue = gl_closing_money(total_rev);
  p.operating_expense = gl_closing_money(op_exp);
  p.financial_expense = gl_closing_money(fin_exp);
  p.total_expense = gl_closing_money(total_exp);
  p.gross_result = gl_closing_money(gross);
  p.income_tax = gl_closing_money(tax);
  p.net_result = gl_closing_money(gross - tax);
  return p;
}

PeriodCloseResult close_period(Pool& pool, std::string_view company_id,
                               std::string_view period_from, std::string_view period_to) {
  refuse_locked_range(pool, company_id, period_from, period_to, kLockedClose, Booking::kLedger);
  const auto rows = pnl_net_debits(pool, company_id, period_from, period_to);
  std::vector<GlNoteLine> lines;
  Decimal revenue, expense;
  for (const auto& row : rows) {
    if (row.net_debit > 0) {
      lines.push_back({row.account_code, Decimal(), row.net_debit});
      expense += row.net_debit;
    } else {
      lines.push_back({row.account_code, row.net_debit.abs(), Decimal()});
      revenue += row.net_debit.abs();
    }
  }
  if (!lines.empty()) {
    if (!revenue.is_zero()) lines.push_back({"121", Decimal(), revenue});
    if (!expense.is_zero()) lines.push_back({"121", expense, Decimal()});
  }
  const GlNote note =
      closing_note(company_id, "PNL_CLOSE", range_id(period_from, period_to),
                   fmt::format("INCHID-{}", period_to), period_to,
                   fmt::format("Închidere conturi 6/7 → 121 ({} … {})", period_from, period_to));
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    refuse_overlap(*conn, company_id, "PNL_CLOSE", period_from, period_to,
                   "închiderea de perioadă");
    post_or_clear(*conn, note, lines);
    tx.commit();
  }
  PeriodCloseResult r;
  r.posted = !lines.empty();
  r.entries_count = lines.size();
  r.total_revenue = gl_closing_money(r.posted ? revenue : Decimal());
  r.total_expense = gl_closing_money(r.posted ? expense : Decimal());
  r.result = gl_closing_money(r.posted ? revenue - expense : Decimal());
  r.entry_date = std::string(period_to);
  return r;
}

// The profit tax due for a range: the tax of the year's result up to its last day, less the
// tax booked before its first day, so a quarter's (or the year's) cumulative tax is settled.
Decimal profit_tax_due(Pool& pool, std::string_view company_id, std::string_view tax_regime,
                       std::string_view period_from, std::string_view period_to) {
  const std::string year_start = std::string(period_to.substr(0, 4)) + "-01-01";
  const auto pnl = compute_income_tax(pool, company_id, tax_regime, year_start, period_to);
  const Decimal gross = Decimal::parse(pnl.gross_result).value_or(Decimal());
  const Decimal year_tax = round2(gl_closing_at_least_zero(gross) * kProfitRate);
  Decimal booked;
  if (std::string_view(year_start) < period_from) {
    const auto first = util::parse_iso_date(period_from);
    if (!first)
      throw AppError::validation(
          fmt::format(kGlClosingBadRangeDate, "Data de început", period_from));
    const std::string day_before = util::format_iso_date(
        std::chrono::year_month_day(std::chrono::sys_days(*first) - std::chrono::days(1)));
    for (const auto& [code, net] : pnl_account_nets(pool, company_id, year_start, day_before))
      if (code == "691") booked += net;
  }
  return gl_closing_at_least_zero(year_tax - booked);
}

// The same base as the D100's; neither regime owes a negative tax.
Decimal income_tax_due_amount(Pool& pool, std::string_view company_id, std::string_view tax_regime,
                              std::string_view period_from, std::string_view period_to) {
  return tax_regime == "micro"
             ? round2(micro_base(pool, company_id, period_from, period_to) * kMicroRate)
             : profit_tax_due(pool, company_id, tax_regime, period_from, period_to);
}

std::string income_tax_due(Pool& pool, std::string_view company_id, std::string_view tax_regime,
                           std::string_view period_from, std::string_view period_to) {
  return gl_closing_money(
      income_tax_due_amount(pool, company_id, tax_regime, period_from, period_to));
}

IncomeTaxPostingResult post_income_tax(Pool& pool, std::string_view company_id,
                                       std::string_view period_from, std::string_view period_to,
                                       const std::optional<std::string>& amount) {
  const Company company = fetch_company(pool, company_id);
  std::optional<Decimal> given;
  if (amount) {
    const std::string t = util::trim(*amount);
    if (!t.empty()) given = Decimal::parse_with_exponent(t);
  }
  refuse_locked_range(pool, company_id, period_from, period_to, kLockedTax, Booking::kLedger);
  const bool micro = company.tax_regime == "micro";
  IncomeTaxPostingResult r;
  r.tax_regime = company.tax_regime;
  r.expense_account = micro ? "698" : "691";
  r.payable_account = micro ? "4418" : "4411";
  r.entry_date = std::string(period_to);
  Decimal tax;
  if (given) {
    tax = round2(gl_closing_at_least_zero(*given));
    r.estimated = false;
  } else {
    tax = income_tax_due_amount(pool, company_id, company.tax_regime, period_from, period_to);
    r.estimated = true;
  }
  std::vector<GlNoteLine> lines;
  if (!tax.is_zero()) {
    lines.push_back({r.expense_account, tax, Decimal()});
    lines.push_back({r.payable_account, Decimal(), tax});
  }
  const GlNote note = closing_note(
      company_id, "TAX_CLOSE", range_id(period_from, period_to),
      fmt::format("IMPOZIT-{}", period_to), period_to,
      fmt::format("Impozit pe {} {} … {}", micro ? "venit" : "profit", period_from, period_to));
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    refuse_overlap(*conn, company_id, "TAX_CLOSE", period_from, period_to, "nota de impozit");
    post_or_clear(*conn, note, lines);
    tx.commit();
  }
  r.amount = gl_closing_money(tax);
  r.posted = !lines.empty();
  return r;
}

AnnualCloseResult post_annual_close(Pool& pool, std::string_view company_id, std::int32_t year) {
  const std::string first = fmt::format("{}-01-01", year);
  const std::string last = fmt::format("{}-12-31", year);
  const std::string next_month = fmt::format("{}-01", year + 1);
  refuse_locked_range(pool, company_id, first, last, kLockedAnnual, Booking::kLedger);
  if (check_period_lock(pool, company_id, next_month, Booking::kLedger))
    throw AppError::validation(fmt::format(
        fmt::runtime(kLockedAnnualEntry), util::iso_to_ro_month(next_month), year,
        fmt::arg("lock", period_lock_kind(pool, company_id, next_month, Booking::kLedger))));
  Decimal result;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kBalance121);
    st.bind(1, company_id).bind(2, first).bind(3, last);
    if (st.step()) result = round2(sum_column(st, 0) - sum_column(st, 1));
  }
  AnnualCloseResult r;
  r.year = year;
  r.entry_date = fmt::format("{}-01-01", year + 1);
  std::vector<GlNoteLine> lines;
  if (result > 0) {
    lines = {{"121", result, Decimal()}, {"117", Decimal(), result}};
    r.kind = "profit";
  } else if (result.is_negative()) {
    lines = {{"117", -result, Decimal()}, {"121", Decimal(), -result}};
    r.kind = "loss";
  } else {
    r.kind = "zero";
  }
  const GlNote note = closing_note(company_id, "ANNUAL_CLOSE", std::to_string(year),
                                   fmt::format("REPORTAT-{}", year), r.entry_date,
                                   fmt::format("Închidere anuală 121 → 117 (rezultat {})", year));
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    post_or_clear(*conn, note, lines);
    tx.commit();
  }
  r.result121 = gl_closing_money(result);
  r.posted = !lines.empty();
  return r;
}

VatCloseResult close_vat_period(Pool& pool, std::string_view company_id,
                                std::string_view period_from, std::string_view period_to) {
  for (const auto& [label, value] :
       {std::pair{"Data de început", period_from}, std::pair{"Data de sfârșit", period_to}})
    if (!util::parse_iso_date(util::trim(std::string(value))))
      throw AppError::validation(fmt::format(fmt::runtime(kGlClosingBadRangeDate), label, value));
  refuse_locked_range(pool, company_id, period_from, period_to, kLockedVat, Booking::kVat);
  const LedgerVat vat = ledger_vat(pool, company_id, period_from, period_to);
  const Decimal collected = round2(vat.collected);
  const Decimal deductible = round2(vat.deductible);
  const Decimal net = collected - deductible;
  std::vector<GlNoteLine> lines;
  if (!collected.is_zero() || !deductible.is_zero()) {
    if (!collected.is_zero())
      lines.push_back({"4427", collected > 0 ? collected : Decimal(),
                       collected.is_negative() ? -collected : Decimal()});
    if (!deductible.is_zero())
      lines.push_back({"4426", deductible.is_negative() ? -deductible : Decimal(),
                       deductible > 0 ? deductible : Decimal()});
    if (net > 0) lines.push_back({"4423", Decimal(), net});
    if (net.is_negative()) lines.push_back({"4424", -net, Decimal()});
  }
  const GlNote note = closing_note(company_id, "VAT_CLOSE", range_id(period_from, period_to),
                                   fmt::format("REGTVA-{}", period_to), period_to,
                                   fmt::format("Regularizare TVA {} … {}", period_from, period_to));
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    refuse_overlap(*conn, company_id, "VAT_CLOSE", period_from, period_to, "regularizarea TVA");
    post_or_clear(*conn, note, lines);
    tx.commit();
  }
  VatCloseResult r;
  r.collected = gl_closing_money(collected);
  r.deductible = gl_closing_money(deductible);
  r.net_vat = gl_closing_money(net);
  r.de_plata = gl_closing_money(net.is_negative() ? Decimal() : net);
  r.de_recuperat = gl_closing_money(net > 0 ? Decimal() : -net);
  r.entry_date = std::string(period_to);
  r.posted = !lines.empty();
  return r;
}

}  // namespace tovanel::db
