#include "db/adjustments/fx_revaluation.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kFxRevaluationLogTarget = "zelvoran_desktop_lib::db::fx_revaluation";
constexpr std::string_view kFxRevaluationBadPeriod =
    "Perioadă invalidă «{}» — formatul așteptat este YYYY-MM.";
constexpr std::string_view kFxRevaluationBadYear = "Anul din perioadă invalid: «{}»";
constexpr std::string_view kFxRevaluationBadMonth = "Luna din perioadă invalidă: «{}»";
constexpr std::string_view kFxRevaluationOutOfRange = "Perioadă în afara intervalului valid: «{}»";
constexpr std::string_view kFxRevaluationLocked =
    "Perioada {} este blocată ({lock}) — reevaluarea valutară ar modifica cifrele "
    "declarate. Deblocați perioada pentru a o reposta.";
constexpr std::string_view kParseWarning = "fx_revaluation: parse_dec({}) failed for {}: {}";
constexpr std::string_view kBankRateMissing =
    "fx_revaluation: curs BNR pentru {0} la {1} indisponibil — contul bancar {0} omis din "
    "reevaluarea trezoreriei";
constexpr std::string_view kCashRateMissing =
    "fx_revaluation: curs BNR pentru {0} la {1} indisponibil — 5314 {0} omis";

constexpr const char* kFxRevaluationIssued =
    "SELECT i.id, UPPER(TRIM(i.currency)), CAST(i.exchange_rate AS TEXT), i.total_amount, c.cui, "
    "i.storno_of_invoice_id FROM invoices i LEFT JOIN contacts c ON c.id = i.contact_id "
    "WHERE i.company_id = ?1 AND i.status IN ('VALIDATED', 'STORNED') AND i.currency IS NOT NULL "
    "AND UPPER(TRIM(i.currency)) NOT IN ('RON', '') AND i.issue_date <= ?2 "
    "ORDER BY i.issue_date, i.id";
constexpr const char* kFxRevaluationIssuedPaid =
    "SELECT p.invoice_id, p.amount FROM payments p JOIN invoices i ON i.id = p.invoice_id "
    "WHERE i.company_id = ?1 AND i.status IN ('VALIDATED', 'STORNED') AND i.currency IS NOT NULL "
    "AND UPPER(TRIM(i.currency)) NOT IN ('RON', '') AND substr(p.paid_at, 1, 10) <= ?2 "
    "ORDER BY p.id";
// A rejected received invoice was never booked, so it carries no payable to revalue.
constexpr const char* kFxRevaluationReceived =
    "SELECT id, UPPER(TRIM(currency)), CAST(exchange_rate AS TEXT), total_amount, issuer_cui "
    "FROM received_invoices WHERE company_id = ?1 AND currency IS NOT NULL "
    "AND UPPER(TRIM(currency)) NOT IN ('RON', '') AND COALESCE(status, '') <> 'REJECTED' "
    "AND issue_date <= ?2 ORDER BY issue_date, id";
constexpr const char* kFxRevaluationReceivedPaid =
    "SELECT p.received_invoice_id, p.amount FROM received_invoice_payments p "
    "JOIN received_invoices r ON r.id = p.received_invoice_id WHERE r.company_id = ?1 "
    "AND r.currency IS NOT NULL AND UPPER(TRIM(r.currency)) NOT IN ('RON', '') "
    "AND substr(p.paid_at, 1, 10) <= ?2 ORDER BY p.id";
constexpr const char* kPriorRates =
    "SELECT invoice_id, invoice_kind, month_end_rate FROM fx_revaluation WHERE company_id = ?1 "
    "AND period < ?2 ORDER BY period";
constexpr const char* kBankAccounts =
    "SELECT id, UPPER(currency) FROM bank_accounts WHERE company_id = ?1 "
    "AND UPPER(TRIM(currency)) NOT IN ('RON', '') AND gl_account = '5124' ORDER BY created_at, id";
constexpr const char* kTreasuryLines =
    "SELECT e.account_code, UPPER(TRIM(e.currency_code)), e.debit, e.credit, e.amount_fx_foreign "
    "FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE j.company_id = ?1 "
    "AND e.account_code IN ('5124', '5314') AND e.currency_code IS NOT NULL "
    "AND j.transaction_date <= ?2 AND NOT (j.source_type = 'FX_REVAL' AND j.source_id = ?3) "
    "ORDER BY e.id";
constexpr const char* kDeleteInvoiceRows =
    "DELETE FROM fx_revaluation WHERE company_id = ?1 AND period = ?2";
constexpr const char* kDeleteTreasuryRows =
    "DELETE FROM fx_treasury_revaluation WHERE company_id = ?1 AND period = ?2";
constexpr const char* kInsertInvoiceRow =
    "INSERT INTO fx_revaluation (id, company_id, period, invoice_id, invoice_kind, currency, "
    "foreign_outstanding, month_end_rate, prior_rate, revalued_lei, prior_lei, diff_lei) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kInsertTreasuryRow =
    "INSERT INTO fx_treasury_revaluation (id, company_id, period, treasury_kind, account_ref, "
    "gl_account, currency, foreign_balance, month_end_rate, prior_lei, revalued_lei, diff_lei) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kListInvoiceRows =
    "SELECT id, company_id, period, invoice_id, invoice_kind, currency, foreign_outstanding, "
    "month_end_rate, prior_rate, revalued_lei, prior_lei, diff_lei, created_at FROM fx_revaluation "
    "WHERE company_id = ?1 AND period = ?2 ORDER BY invoice_kind, currency, invoice_id";
constexpr const char* kListTreasuryRows =
    "SELECT id, company_id, period, treasury_kind, account_ref, gl_account, currency, "
    "foreign_balance, month_end_rate, prior_lei, revalued_lei, diff_lei, created_at FROM "
    "fx_treasury_revaluation WHERE company_id = ?1 AND period = ?2 "
    "ORDER BY treasury_kind, currency, account_ref";
constexpr const char* kStoredRate =
    "SELECT month_end_rate FROM fx_revaluation WHERE company_id = ?1 AND period = ?2 "
    "AND UPPER(TRIM(currency)) = UPPER(?3) UNION ALL SELECT month_end_rate FROM "
    "fx_treasury_revaluation WHERE company_id = ?1 AND period = ?2 "
    "AND UPPER(TRIM(currency)) = UPPER(?3)";

Decimal fx_revaluation_round2(const Decimal& v) {
  return v.round_dp(2, RoundingMode::HalfAwayFromZero);
}

Decimal parse_dec(std::string_view label, std::string_view text) {
  const std::string trimmed = util::trim(text);
  if (auto v = Decimal::parse_with_exponent(trimmed)) return *v;
  log::warn(kFxRevaluationLogTarget,
            fmt::format(fmt::runtime(kParseWarning), label, text, "not a number"));
  return Decimal();
}

std::optional<std::uint32_t> read_u32(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty() || piece.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

struct InvoiceRow {
  std::string invoice_id;
  std::string currency;
  std::optional<std::string> partner;
  bool issued = true;
  Decimal open;
  Decimal booking_rate;
  Decimal rate;
  Decimal prior_rate;
  Decimal revalued;
  Decimal prior;
  Decimal diff;
};

struct TreasuryRow {
  std::string account_ref;
  std::string currency;
  bool bank = true;
  std::string gl_account;
  Decimal foreign;
  Decimal rate;
  Decimal prior;
  Decimal revalued;
  Decimal diff;
};

struct FxRevaluationBalance {
  Decimal lei;
  Decimal foreign;
};

std::unordered_map<std::string, Decimal> paid_by_invoice(Connection& conn, const char* sql,
                                                         std::string_view company_id,
                                                         const std::string& bound,
                                                         std::string_view label) {
  std::unordered_map<std::string, Decimal> out;
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, bound);
  while (st.step()) out[st.text(0)] += parse_dec(label, st.text(1));
  return out;
}

}  // namespace

std::string last_bank_day_of_month(std::string_view period) {
  const auto dash = period.find('-');
  if (dash == std::string_view::npos)
    throw AppError::validation(fmt::format(fmt::runtime(kFxRevaluationBadPeriod), period));
  const std::string_view year_text = period.substr(0, dash);
  const std::string_view month_text = period.substr(dash + 1);
  const auto year = read_u32(year_text);
  if (!year)
    throw AppError::validation(fmt::format(fmt::runtime(kFxRevaluationBadYear), year_text));
  const auto month = read_u32(month_text);
  if (!month)
    throw AppError::validation(fmt::format(fmt::runtime(kFxRevaluationBadMonth), month_text));
  if (*year < 1900 || *year > 2100 || *month < 1 || *month > 12)
    throw AppError::validation(fmt::format(fmt::runtime(kFxRevaluationOutOfRange), period));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = static_cast<int>(*year);
  const int m = static_cast<int>(*month);
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int day = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int yy = m < 3 ? y - 1 : y;
  int weekday = (yy + yy / 4 - yy / 100 + yy / 400 + kOffsets[m - 1] + day) % 7;
  while (weekday == 0 || weekday == 6) {
    --day;
    weekday = (weekday + 6) % 7;
  }
  return fmt::format("{:04}-{:02}-{:02}", y, m, day);
}

FxRevaluationResult compute_fx_revaluation(Pool& pool, std::string_view company_id,
                                           std::string_view period_view,
                                           const RateLookup& rate_of) {
  const std::string period(period_view);
  const bool shaped = period.size() == 7 && std::all_of(period.begin(), period.end(), [](char c) {
                        return c == '-' || (c >= '0' && c <= '9');
                      });
  if (!shaped)
    throw AppError::validation(fmt::format(fmt::runtime(kFxRevaluationBadPeriod), period));
  refuse_locked_booking(pool, company_id, period, kFxRevaluationLocked, Booking::kLedger);
  const std::string month_end = last_bank_day_of_month(period);
  const std::string b1 = period + "-31";
  const std::string b2 = period + "-99";
  const std::string source_id = "FX_REVAL-" + period;

  // Read everything first, then fetch the rates of what is open, then write in one go.
  std::vector<InvoiceRow> invoices;
  std::vector<TreasuryRow> treasury;
  {
    auto conn = pool.acquire();
    const auto issued_paid =
        paid_by_invoice(*conn, kFxRevaluationIssuedPaid, company_id, b1, "issued_paid.amount");
    const auto received_paid =
        paid_by_invoice(*conn, kFxRevaluationReceivedPaid, company_id, b1, "received_paid.amount");

    struct Issued {
      std::string id, currency, rate, total;
      std::optional<std::string> cui, storno_of;
    };
    std::vector<Issued> issued;
    {
      auto st = conn->prepare(kFxRevaluationIssued);
      st.bind(1, company_id).bind(2, b1);
      while (st.step())
        issued.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.optional_text(4),
                          st.optional_text(5)});
    }
    std::unordered_map<std::string, Decimal> credit_notes;
    std::unordered_map<std::string, Decimal> credit_paid;
    for (const auto& i : issued) {
      if (!i.storno_of || util::trim(*i.storno_of).empty()) continue;
      credit_notes[*i.storno_of] += parse_dec("storno_net.cn_total", i.total);
      if (auto it = issued_paid.find(i.id); it != issued_paid.end())
        credit_paid[*i.storno_of] += it->second;
    }
    const auto lookup = [](const auto& map, const std::string& key) {
      const auto it = map.find(key);
      return it == map.end() ? Decimal() : it->second;
    };
    const auto partner_of =
        [](const std::optional<std::string>& cui) -> std::optional<std::string> {
      if (!cui || util::trim(*cui).empty()) return std::nullopt;
      return cui;
    };
    const Decimal cent = Decimal::from_scaled(1, 2);
    for (const auto& i : issued) {
      if (i.storno_of && !util::trim(*i.storno_of).empty()) continue;
      if (i.currency.empty()) continue;
      const Decimal open = fx_revaluation_round2(
          parse_dec("issued.total_amount", i.total) - lookup(issued_paid, i.id) +
          lookup(credit_notes, i.id) + lookup(credit_paid, i.id));
      if (open <= cent) continue;
      const Decimal booking = parse_dec("issued.exchange_rate", i.rate);
      if (booking <= Decimal()) continue;
      InvoiceRow row;
      row.invoice_id = i.id;
      row.currency = i.currency;
      row.partner = partner_of(i.cui);
      row.open = open;
      row.booking_rate = booking;
      invoices.push_back(std::move(row));
    }
    {
      auto st = conn->prepare(kFxRevaluationReceived);
      st.bind(1, company_id).bind(2, b1);
      while (st.step()) {
        const std::string id = st.text(0);
        const std::string currency = st.text(1);
        if (currency.empty()) continue;
        const Decimal open = fx_revaluation_round2(parse_dec("received.total_amount", st.text(3)) -
                                                   lookup(received_paid, id));
        if (open <= cent) continue;
        const Decimal booking = parse_dec("received.exchange_rate", st.text(2));
        if (booking <= Decimal()) continue;
        InvoiceRow row;
        row.invoice_id = id;
        row.currency = currency;
        row.partner = partner_of(st.optional_text(4));
        row.issued = false;
        row.open = open;
        row.booking_rate = booking;
        invoices.push_back(std::move(row));
      }
    }
    std::map<std::pair<std::string, std::string>, Decimal> prior_rates;
    {
      auto st = conn->prepare(kPriorRates);
      st.bind(1, company_id).bind(2, period);
      while (st.step()) {
        auto v = Decimal::parse_with_exponent(util::trim(st.text(2)));
        if (v) prior_rates[{st.text(0), st.text(1)}] = *v;
      }
    }
    for (auto& row : invoices) {
      const auto it = prior_rates.find({row.invoice_id, row.issued ? "ISSUED" : "RECEIVED"});
      row.prior_rate = it == prior_rates.end() ? row.booking_rate : it->second;
    }

    // Each treasury balance by its own currency's lines: the month's movements and the
    // earlier revaluations included, this month's own note left out.
    std::map<std::pair<std::string, std::string>, FxRevaluationBalance> balances;
    {
      auto st = conn->prepare(kTreasuryLines);
      st.bind(1, company_id).bind(2, b2).bind(3, source_id);
      while (st.step()) {
        const std::string currency = st.text(1);
        if (currency.empty() || currency == "RON") continue;
        FxRevaluationBalance& b = balances[{st.text(0), currency}];
        const Decimal debit = parse_dec("treasury.debit", st.text(2));
        const Decimal credit = parse_dec("treasury.credit", st.text(3));
        b.lei += debit - credit;
        if (!st.is_null(4)) {
          const Decimal fx = parse_dec("treasury.amount_fx_foreign", st.text(4));
          if (debit > Decimal()) b.foreign += fx;
          if (credit > Decimal()) b.foreign -= fx;
        }
      }
    }
    std::set<std::string> bank_currencies;
    {
      auto st = conn->prepare(kBankAccounts);
      st.bind(1, company_id);
      while (st.step()) {
        const std::string id = st.text(0);
        const std::string currency = st.text(1);
        // The ledger keeps 5124 by currency, not by account: one balance per currency.
        if (!bank_currencies.insert(currency).second) continue;
        const auto it = balances.find({"5124", currency});
        if (it == balances.end() || it->second.foreign.abs() < cent) continue;
        TreasuryRow row;
        row.account_ref = id;
        row.currency = currency;
        row.gl_account = "5124";
        row.foreign = it->second.foreign;
        row.prior = it->second.lei;
        treasury.push_back(std::move(row));
      }
    }
    for (const auto& [key, balance] : balances) {
      if (key.first != "5314" || balance.foreign.abs() < cent) continue;
      TreasuryRow row;
      row.account_ref = "5314";
      row.currency = key.second;
      row.bank = false;
      row.gl_account = "5314";
      row.foreign = balance.foreign;
      row.prior = balance.lei;
      treasury.push_back(std::move(row));
    }
  }

  // Rates only for the currencies with something open.
  std::map<std::string, Decimal> rates;
  for (auto& row : invoices) {
    auto it = rates.find(row.currency);
    if (it == rates.end()) it = rates.emplace(row.currency, rate_of(row.currency, month_end)).first;
    row.rate = it->second;
  }
  std::vector<TreasuryRow> priced;
  for (auto& row : treasury) {
    auto it = rates.find(row.currency);
    if (it == rates.end()) {
      try {
        it = rates.emplace(row.currency, rate_of(row.currency, month_end)).first;
      } catch (const RateNotPublished&) {
        throw;
      } catch (const AppError&) {
        log::warn(kFxRevaluationLogTarget,
                  fmt::format(fmt::runtime(row.bank ? kBankRateMissing : kCashRateMissing),
                              row.currency, month_end));
        continue;
      }
    }
    row.rate = it->second;
    priced.push_back(std::move(row));
  }

  FxRevaluationResult result;
  result.period = period;
  result.gl_source_id = source_id;
  result.month_end_date = month_end;
  Decimal favorable, unfavorable, t_favorable, t_unfavorable;
  std::vector<InvoiceRow> invoice_rows;
  for (auto& row : invoices) {
    row.prior = fx_revaluation_round2(row.open * row.prior_rate);
    row.revalued = fx_revaluation_round2(row.open * row.rate);
    row.diff = row.revalued - row.prior;
    if (row.diff.is_zero()) continue;
    const bool gain = row.issued ? !row.diff.is_negative() : row.diff.is_negative();
    (gain ? favorable : unfavorable) += row.diff.abs();
    invoice_rows.push_back(std::move(row));
  }
  std::vector<TreasuryRow> treasury_rows;
  for (auto& row : priced) {
    row.revalued = fx_revaluation_round2(row.foreign * row.rate);
    row.diff = row.revalued - row.prior;
    if (row.diff.is_zero()) continue;
    (row.diff.is_negative() ? t_unfavorable : t_favorable) += row.diff.abs();
    treasury_rows.push_back(std::move(row));
  }
  const Decimal gains = favorable + t_favorable;
  const Decimal losses = unfavorable + t_unfavorable;

  GlBuiltNote note;
  note.header = {
      util::uuid_v7(),
      std::string(company_id),
      "RV",
      "FX_REVAL",
      source_id,
      month_end,
      "FX_REVAL",
      source_id,
      fmt::format("Reevaluare valutară {} — OMFP 1802/2014 pct. 325 + pct. 304(3)-(4)", period),
      std::nullopt,
      std::nullopt};
  std::int64_t n = 0;
  for (const auto& row : invoice_rows) {
    const bool debit = row.issued ? !row.diff.is_negative() : row.diff.is_negative();
    const std::string account = row.issued ? "4111" : "401";
    GlLine line = make_gl_line(++n, account, debit ? row.diff.abs() : Decimal(),
                               debit ? Decimal() : row.diff.abs());
    if (row.partner && is_partner_account(account)) {
      line.partner_cui = row.partner;
      std::tie(line.customer_id, line.supplier_id) = set_entry_partner(account, row.partner);
    }
    note.lines.push_back(std::move(line));
  }
  for (const auto& row : treasury_rows) {
    const bool debit = !row.diff.is_negative();
    GlLine line = make_gl_line(++n, row.gl_account, debit ? row.diff.abs() : Decimal(),
                               debit ? Decimal() : row.diff.abs());
    // The currency keeps the difference in its own balance for the months after.
    line.currency_code = row.currency;
    note.lines.push_back(std::move(line));
  }
  if (losses > Decimal()) note.lines.push_back(make_gl_line(++n, "665", losses, Decimal()));
  if (gains > Decimal()) note.lines.push_back(make_gl_line(++n, "765", Decimal(), gains));

  auto conn = pool.acquire();
  Transaction tx(*conn);
  refuse_locked_booking(*conn, company_id, month_end, kFxRevaluationLocked, Booking::kLedger);
  refuse_locked_source(*conn, company_id, "FX_REVAL", source_id, kFxRevaluationLocked);
  if (note.lines.empty())
    delete_gl_note(*conn, company_id, "FX_REVAL", source_id);
  else
    replace_gl_note(*conn, note);
  conn->prepare(kDeleteInvoiceRows).bind(1, company_id).bind(2, period).exec();
  for (const auto& row : invoice_rows) {
    conn->cached(kInsertInvoiceRow)
        .bind(1, util::uuid_v7())
        .bind(2, company_id)
        .bind(3, period)
        .bind(4, row.invoice_id)
        .bind(5, row.issued ? "ISSUED" : "RECEIVED")
        .bind(6, row.currency)
        .bind(7, row.open.to_string())
        .bind(8, row.rate.to_string())
        .bind(9, row.prior_rate.to_string())
        .bind(10, row.revalued.to_string())
        .bind(11, row.prior.to_string())
        .bind(12, row.diff.to_string())
        .exec();
  }
  conn->prepare(kDeleteTreasuryRows).bind(1, company_id).bind(2, period).exec();
  for (const auto& row : treasury_rows) {
    conn->cached(kInsertTreasuryRow)
        .bind(1, util::uuid_v7())
        .bind(2, company_id)
        .bind(3, period)
        .bind(4, row.bank ? "BANK" : "CASH")
        .bind(5, row.account_ref)
        .bind(6, row.gl_account)
        .bind(7, row.currency)
        .bind(8, row.foreign.to_string())
        .bind(9, row.rate.to_string())
        .bind(10, row.prior.to_string())
        .bind(11, row.revalued.to_string())
        .bind(12, row.diff.to_string())
        .exec();
  }
  tx.commit();
  result.rows_posted = static_cast<std::int64_t>(invoice_rows.size());
  result.treasury_rows_posted = static_cast<std::int64_t>(treasury_rows.size());
  result.total_favorable = favorable.to_string();
  result.total_unfavorable = unfavorable.to_string();
  result.net_diff = (favorable - unfavorable).to_string();
  result.treasury_favorable = t_favorable.to_string();
  result.treasury_unfavorable = t_unfavorable.to_string();
  return result;
}

std::optional<Decimal> stored_month_end_rate(Pool& pool, std::string_view company_id,
                                             std::string_view currency, std::string_view period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kStoredRate);
  st.bind(1, company_id).bind(2, period).bind(3, util::trim(currency));
  while (st.step()) {
    const auto rate = Decimal::parse(util::trim(st.text(0)));
    if (rate && *rate > Decimal()) return rate;
  }
  return std::nullopt;
}

std::vector<FxRevaluation> list_fx_revaluations(Pool& pool, std::string_view company_id,
                                                std::string_view period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kListInvoiceRows);
  st.bind(1, company_id).bind(2, period);
  std::vector<FxRevaluation> out;
  while (st.step())
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                   st.text(6), st.text(7), st.text(8), st.text(9), st.text(10), st.text(11),
                   st.optional_int64(12).value_or(0)});
  return out;
}

std::vector<FxTreasuryRevaluation> list_fx_treasury_revaluations(Pool& pool,
                                                                 std::string_view company_id,
                                                                 std::string_view period) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kListTreasuryRows);
  st.bind(1, company_id).bind(2, period);
  std::vector<FxTreasuryRevaluation> out;
  while (st.step())
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                   st.text(6), st.text(7), st.text(8), st.text(9), st.text(10), st.text(11),
                   st.optional_int64(12).value_or(0)});
  return out;
}

}  // namespace tovanel::db
