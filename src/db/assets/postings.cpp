#include "db/assets/postings.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "db/assets/depreciation.hpp"
#include "db/assets/register.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::RoundingMode;

constexpr std::string_view kRunBadFrom =
    "Data de început a perioadei este invalidă — folosiți AAAA-LL-ZZ.";
constexpr std::string_view kRunBadTo =
    "Data de sfârșit a perioadei este invalidă — folosiți AAAA-LL-ZZ.";
constexpr std::string_view kRunLocked =
    "Perioada {} este blocată ({lock}) — amortizarea nu poate fi repostată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kPostingsRevalBadDate =
    "Data reevaluării invalidă — folosiți formatul AAAA-LL-ZZ.";
constexpr std::string_view kRevalBadFair = "Valoarea justă invalidă — folosiți 1234.56.";
constexpr std::string_view kRevalNegativeFair = "Valoarea justă nu poate fi negativă.";
constexpr std::string_view kPostingsRevalLocked =
    "Perioada {} este blocată ({lock}) — reevaluarea mijlocului fix nu poate fi "
    "postată. Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kRevalDateTaken =
    "Mijlocul fix are deja o reevaluare la data {} (valoare justă {}) — o altă valoare justă "
    "pentru aceeași dată nu poate fi înregistrată.";
constexpr std::string_view kDisposeBadDate =
    "Data scoaterii din uz este invalidă — folosiți AAAA-LL-ZZ.";
constexpr std::string_view kDisposeLocked =
    "Perioada {} este blocată ({lock}) — casarea/cedarea mijlocului fix nu poate fi "
    "postată. Deblocați perioada pentru a înregistra o corecție.";

constexpr const char* kRevaluationsUpTo =
    "SELECT asset_id, fair_value, revaluation_date FROM asset_revaluations "
    "WHERE company_id = ?1 AND revaluation_date <= ?2 ORDER BY asset_id, revaluation_date";
constexpr const char* kMonthAssets =
    "SELECT asset_id FROM asset_depreciation WHERE company_id = ?1 AND period = ?2 ORDER BY "
    "asset_id";
constexpr const char* kDeleteAssetMonthRow =
    "DELETE FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2 AND period = ?3";
constexpr const char* kUpsertRow =
    "INSERT INTO asset_depreciation (id, company_id, asset_id, period, amount, accumulated, "
    "book_value, expense_acct, amort_acct, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "?9, ?10) ON CONFLICT (company_id, asset_id, period) DO UPDATE SET amount = excluded.amount, "
    "accumulated = excluded.accumulated, book_value = excluded.book_value, "
    "amort_acct = excluded.amort_acct";
constexpr const char* kMonthRows =
    "SELECT amort_acct, amount FROM asset_depreciation WHERE company_id = ?1 AND period = ?2 "
    "ORDER BY amort_acct";
constexpr const char* kMonthNotes =
    "SELECT source_id FROM gl_journal WHERE company_id = ?1 AND source_type = 'DEPREC' "
    "AND substr(source_id, 1, 7) = ?2 ORDER BY source_id";
constexpr const char* kAssetRowsFrom =
    "SELECT DISTINCT period FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2 "
    "AND period >= ?3 ORDER BY period";
constexpr const char* kDeleteAssetRowsFrom =
    "DELETE FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2 AND period >= ?3";
constexpr const char* kAssetAmounts =
    "SELECT period, amount FROM asset_depreciation WHERE company_id = ?1 AND asset_id = ?2 "
    "ORDER BY period";
constexpr const char* kLatestRevaluation =
    "SELECT fair_value, revaluation_date FROM asset_revaluations WHERE company_id = ?1 AND "
    "asset_id = ?2 ORDER BY revaluation_date DESC LIMIT 1";
constexpr const char* kLatestRevaluationUpTo =
    "SELECT fair_value, revaluation_date FROM asset_revaluations WHERE company_id = ?1 AND "
    "asset_id = ?2 AND revaluation_date <= ?3 ORDER BY revaluation_date DESC LIMIT 1";
constexpr const char* kRevaluationColumns =
    "SELECT id, company_id, asset_id, revaluation_date, fair_value, prior_net_value, prior_cost, "
    "prior_accumulated, surplus_or_deficit, reserve_movement, income_amount, expense_amount, "
    "method, created_at FROM asset_revaluations ";
constexpr const char* kRevaluationAt =
    "WHERE company_id = ?1 AND asset_id = ?2 AND revaluation_date = ?3";
constexpr const char* kRevaluationsOfCompany =
    "WHERE company_id = ?1 ORDER BY revaluation_date DESC, asset_id ASC";
constexpr const char* kRevaluationsOfAsset =
    "WHERE company_id = ?1 AND asset_id = ?2 ORDER BY revaluation_date ASC";
constexpr const char* kInsertRevaluation =
    "INSERT INTO asset_revaluations (id, company_id, asset_id, revaluation_date, fair_value, "
    "prior_net_value, prior_cost, prior_accumulated, surplus_or_deficit, reserve_movement, "
    "income_amount, expense_amount, method, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "?9, ?10, ?11, ?12, 'net_value', ?13)";
constexpr const char* kMarkDisposed =
    "UPDATE fixed_assets SET disposal_date = ?3, active = 0, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2";

bool postings_real_date(std::string_view text) {
  return text.size() == 10 && util::parse_iso_date(text).has_value();
}

std::string postings_money(const Decimal& value) {
  return value.rescale(2, RoundingMode::HalfAwayFromZero).to_string();
}

std::string month_text(std::int64_t index) {
  const std::int64_t year = (index - 1) / 12;
  const std::int64_t month = index - year * 12;
  return fmt::format("{:04}-{:02}", year, month);
}

// Sums a month's register into its note, keyed by the date pair that ran it; a month with
// nothing charged keeps no note. Answers whether a note was written.
bool post_month_note(Connection& conn, std::string_view company_id, std::string_view month,
                     const std::string& period_from, const std::string& period_to) {
  std::map<std::string, Decimal> by_account;
  {
    auto st = conn.prepare(kMonthRows);
    st.bind(1, company_id).bind(2, month);
    while (st.step()) by_account[st.text(0)] += decimal_or_zero(st.text(1));
  }
  const std::string key = period_from + "_" + period_to;
  Decimal total;
  for (const auto& [account, amount] : by_account) total += amount;
  if (total.is_zero()) {
    delete_gl_note(conn, company_id, "DEPREC", key);
    return false;
  }
  std::vector<GlNoteLine> lines;
  for (const auto& [account, amount] : by_account) {
    if (amount.is_zero()) continue;
    lines.push_back({"6811", amount, Decimal()});
    lines.push_back({account, Decimal(), amount});
  }
  const GlNote note{std::string(company_id),
                    "AMORT",
                    "DEPREC",
                    "DEPREC",
                    key,
                    period_to,
                    fmt::format("Amortizare mijloace fixe {} … {}", period_from, period_to),
                    std::nullopt,
                    "AMORT-" + period_to};
  post_gl_note(conn, note, lines);
  return true;
}

std::vector<std::string> month_note_keys(Connection& conn, std::string_view company_id,
                                         std::string_view month) {
  auto st = conn.prepare(kMonthNotes);
  st.bind(1, company_id).bind(2, month);
  std::vector<std::string> keys;
  while (st.step()) keys.push_back(st.text(0));
  return keys;
}

struct Revaluation {
  std::string fair_value;
  std::string date;
};

std::optional<Revaluation> latest_revaluation(Connection& conn, std::string_view company_id,
                                              std::string_view asset_id,
                                              std::optional<std::string_view> up_to) {
  auto st = conn.prepare(up_to ? kLatestRevaluationUpTo : kLatestRevaluation);
  st.bind(1, company_id).bind(2, asset_id);
  if (up_to) st.bind(3, *up_to);
  if (!st.step()) return std::nullopt;
  return Revaluation{st.text(0), st.text(1)};
}

AssetRevaluation read_revaluation(const Statement& st) {
  AssetRevaluation r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.asset_id = text(st, 2, "asset_id");
  r.revaluation_date = text(st, 3, "revaluation_date");
  r.fair_value = text(st, 4, "fair_value");
  r.prior_net_value = text(st, 5, "prior_net_value");
  r.prior_cost = text(st, 6, "prior_cost");
  r.prior_accumulated = text(st, 7, "prior_accumulated");
  r.surplus_or_deficit = text(st, 8, "surplus_or_deficit");
  r.reserve_movement = text(st, 9, "reserve_movement");
  r.income_amount = text(st, 10, "income_amount");
  r.expense_amount = text(st, 11, "expense_amount");
  r.method = text(st, 12, "method");
  r.created_at = int64(st, 13, "created_at");
  return r;
}

std::optional<AssetRevaluation> revaluation_at(Connection& conn, std::string_view company_id,
                                               std::string_view asset_id, std::string_view date) {
  auto st = conn.prepare(std::string(kRevaluationColumns) + kRevaluationAt);
  st.bind(1, company_id).bind(2, asset_id).bind(3, date);
  if (!st.step()) return std::nullopt;
  return read_revaluation(st);
}

// The asset's register amounts of the months after `after` (when given) and before or at
// `up_to`; unreadable amounts are left out.
Decimal register_sum(Connection& conn, std::string_view company_id, std::string_view asset_id,
                     std::optional<std::string_view> after, std::string_view up_to,
                     bool include_up_to, bool* any_row = nullptr) {
  auto st = conn.prepare(kAssetAmounts);
  st.bind(1, company_id).bind(2, asset_id);
  Decimal sum;
  while (st.step()) {
    const std::string period = st.text(0);
    if (after && period <= *after) continue;
    if (include_up_to ? period > up_to : period >= up_to) continue;
    if (any_row) *any_row = true;
    if (auto amount = read_decimal(st.text(1))) sum += *amount;
  }
  return sum;
}

}  // namespace

DepreciationRunResult run_depreciation(Pool& pool, std::string_view company_id,
                                       std::string_view period_from, std::string_view period_to) {
  if (!postings_real_date(period_from)) throw AppError::validation(std::string(kRunBadFrom));
  if (!postings_real_date(period_to)) throw AppError::validation(std::string(kRunBadTo));
  const std::string from(period_from);
  const std::string to(period_to);
  const std::string run_month = from.substr(0, 7);
  const std::int64_t run_index = month_index(from);

  auto conn = pool.acquire();
  Transaction tx(*conn);
  for (std::int64_t i = run_index, last = month_index(to); i <= last; ++i) {
    const std::string month = month_text(i);
    refuse_locked_booking(*conn, company_id, month, kRunLocked, Booking::kLedger);
  }

  const auto assets = query_fixed_assets(*conn, company_id);
  std::unordered_map<std::string, Revaluation> latest;
  {
    auto st = conn->prepare(kRevaluationsUpTo);
    st.bind(1, company_id).bind(2, from);
    while (st.step()) latest[st.text(0)] = {st.text(1), st.text(2)};
  }
  // The month is rewritten in place: charged assets update their row, the others lose it.
  std::unordered_set<std::string> stale;
  {
    auto st = conn->prepare(kMonthAssets);
    st.bind(1, company_id).bind(2, run_month);
    while (st.step()) stale.insert(st.text(0));
  }

  const YearMonth ym = parse_ym(from);
  const std::string previous = ym.month == 1 ? fmt::format("{:04}-12-01", ym.year - 1)
                                             : fmt::format("{:04}-{:02}-01", ym.year, ym.month - 1);
  const std::int64_t now = util::unix_seconds_now();
  DepreciationRunResult result;
  Decimal total;
  for (const auto& asset : assets) {
    if (!is_depreciation_method(asset.depreciation_method)) continue;
    const std::optional<std::int64_t> disposal =
        asset.disposal_date ? std::optional(month_index(*asset.disposal_date)) : std::nullopt;
    if (disposal && *disposal <= run_index) continue;  // charged before its disposal month only
    const Decimal cost = decimal_or_zero(asset.acquisition_cost);
    std::optional<DepreciationBasis> basis;
    if (cost > Decimal() && asset.life_months > 0) {
      const auto it = latest.find(asset.id);
      if (it != latest.end()) {
        const std::int64_t reval_index = month_index(it->second.date);
        const std::int64_t used = reval_index - month_index(asset.start_up_date);
        basis = DepreciationBasis{asset.depreciation_method, decimal_or_zero(it->second.fair_value),
                                  reval_index, std::max<std::int64_t>(0, asset.life_months - used)};
      } else {
        basis = DepreciationBasis{asset.depreciation_method, cost, month_index(asset.start_up_date),
                                  asset.life_months};
      }
    }
    const Decimal accumulated = accumulated_depreciation_to(asset, from, basis);
    Decimal charge = accumulated - accumulated_depreciation_to(asset, previous, basis);
    if (charge <= Decimal()) continue;
    Decimal book = (basis ? basis->base : cost) - accumulated;
    if (book < Decimal()) book = Decimal();
    const std::string account = depreciation_account_for(asset.account_id);
    total += charge;
    conn->cached(kUpsertRow)
        .bind(1, util::uuid_v7())
        .bind(2, company_id)
        .bind(3, asset.id)
        .bind(4, run_month)
        .bind(5, postings_money(charge))
        .bind(6, postings_money(accumulated))
        .bind(7, postings_money(book))
        .bind(8, "6811")
        .bind(9, account)
        .bind(10, now)
        .exec();
    stale.erase(asset.id);
    result.states.push_back({asset.id, asset.asset_code, asset.description, postings_money(charge),
                             postings_money(accumulated), postings_money(book), "6811", account});
  }

  for (const auto& id : stale)
    conn->cached(kDeleteAssetMonthRow).bind(1, company_id).bind(2, id).bind(3, run_month).exec();

  // One note per month: a run over another date pair of the month replaces it.
  for (const auto& key : month_note_keys(*conn, company_id, run_month))
    if (key != from + "_" + to) delete_gl_note(*conn, company_id, "DEPREC", key);
  result.posted = post_month_note(*conn, company_id, run_month, from, to);
  tx.commit();
  result.total_amount = total.is_zero() ? "0" : postings_money(total);
  result.entry_date = to;
  return result;
}

AssetRevaluation revalue_asset(Pool& pool, std::string_view company_id, std::string_view asset_id,
                               std::string_view fair_value, std::string_view date) {
  if (!postings_real_date(date)) throw AppError::validation(std::string(kPostingsRevalBadDate));
  const auto fair = read_decimal(fair_value);
  if (!fair) throw AppError::validation(std::string(kRevalBadFair));
  if (fair->is_negative()) throw AppError::validation(std::string(kRevalNegativeFair));
  const Decimal F = *fair;

  auto conn = pool.acquire();
  Transaction tx(*conn);
  const FixedAsset asset = fetch_fixed_asset(*conn, company_id, asset_id);
  // One revaluation per asset and date: the same call again answers the stored row, another
  // fair value is refused before anything is posted.
  if (auto stored = revaluation_at(*conn, company_id, asset_id, date)) {
    if (stored->fair_value == gl_money_text(F)) return *stored;
    throw AppError::validation(
        fmt::format(fmt::runtime(kRevalDateTaken), date, stored->fair_value));
  }
  const Decimal cost = decimal_or_zero(asset.acquisition_cost);
  const std::string month(date.substr(0, 7));
  Decimal base;
  Decimal accumulated;
  if (auto earlier = latest_revaluation(*conn, company_id, asset_id, std::nullopt)) {
    base = decimal_or_zero(earlier->fair_value);
    const std::string earlier_month = earlier->date.substr(0, 7);
    accumulated = register_sum(*conn, company_id, asset_id, earlier_month, month, true);
  } else {
    base = cost;
    bool any_row = false;
    accumulated = register_sum(*conn, company_id, asset_id, std::nullopt, month, true, &any_row);
    if (!any_row) accumulated = accumulated_depreciation_to(asset, date, std::nullopt);
  }
  accumulated = std::min(accumulated, base);
  const Decimal zero;
  const Decimal net = std::max(base - accumulated, zero);
  const Decimal surplus = F - net;

  Decimal reserve_sum;
  Decimal expenses;
  Decimal incomes;
  {
    auto st = conn->prepare(std::string(kRevaluationColumns) + kRevaluationsOfAsset);
    st.bind(1, company_id).bind(2, asset_id);
    while (st.step()) {
      if (auto v = read_decimal(st.text(9))) reserve_sum += *v;
      if (auto v = read_decimal(st.text(10))) incomes += *v;
      if (auto v = read_decimal(st.text(11))) expenses += *v;
    }
  }
  const Decimal reserve = std::max(reserve_sum, zero);
  const Decimal uncovered = std::max(expenses - incomes, zero);
  Decimal movement;
  Decimal income;
  Decimal expense;
  if (surplus > zero) {
    income = std::min(uncovered, surplus);
    movement = surplus - income;
  } else if (surplus < zero) {
    const Decimal loss = -surplus;
    const Decimal used = std::min(reserve, loss);
    movement = -used;
    expense = loss - used;
  }

  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  AssetRevaluationPosting posting{std::string(company_id),
                                  id,
                                  std::string(date),
                                  asset.account_id,
                                  depreciation_account_for(asset.account_id),
                                  base,
                                  accumulated,
                                  F,
                                  movement,
                                  income,
                                  expense,
                                  Decimal()};
  refuse_locked_booking(*conn, company_id, month, kPostingsRevalLocked, Booking::kLedger);
  post_asset_revaluation_gl(*conn, posting);
  conn->prepare(kInsertRevaluation)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, asset_id)
      .bind(4, date)
      .bind(5, gl_money_text(F))
      .bind(6, gl_money_text(net))
      .bind(7, gl_money_text(base))
      .bind(8, gl_money_text(accumulated))
      .bind(9, gl_money_text(surplus))
      .bind(10, gl_money_text(movement))
      .bind(11, gl_money_text(income))
      .bind(12, gl_money_text(expense))
      .bind(13, now)
      .exec();
  auto stored = revaluation_at(*conn, company_id, asset_id, date);
  if (!stored) throw AppError::database("asset revaluation not read back");
  tx.commit();
  return *stored;
}

std::vector<AssetRevaluation> list_asset_revaluations(Pool& pool, std::string_view company_id,
                                                      const std::optional<std::string>& asset_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kRevaluationColumns) +
                          (asset_id ? kRevaluationsOfAsset : kRevaluationsOfCompany));
  st.bind(1, company_id);
  if (asset_id) st.bind(2, *asset_id);
  std::vector<AssetRevaluation> out;
  while (st.step()) out.push_back(read_revaluation(st));
  return out;
}

void dispose_asset(Pool& pool, std::string_view company_id, std::string_view asset_id,
                   std::string_view date) {
  if (!postings_real_date(date)) throw AppError::validation(std::string(kDisposeBadDate));
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const FixedAsset asset = fetch_fixed_asset(*conn, company_id, asset_id);
  Decimal base = decimal_or_zero(asset.acquisition_cost);
  const std::string month(date.substr(0, 7));
  std::optional<std::string> after;
  if (auto reval = latest_revaluation(*conn, company_id, asset_id, date)) {
    base = decimal_or_zero(reval->fair_value);
    after = reval->date.substr(0, 7);
  }
  // Exactly the months the run charges: those before the disposal month.
  const Decimal accumulated = std::min(
      register_sum(*conn, company_id, asset_id,
                   after ? std::optional<std::string_view>(*after) : std::nullopt, month, false),
      base);
  const std::string depreciation_account = depreciation_account_for(asset.account_id);
  refuse_locked_booking(*conn, company_id, month, kDisposeLocked, Booking::kLedger);
  const Decimal zero;
  const Decimal net = std::max(base - accumulated, zero);

  // Months already run from the disposal month on lose the asset's charge, as a new run of
  // them would; their notes are rebuilt so 281x keeps matching the register.
  std::vector<std::string> rerun;
  {
    auto st = conn->prepare(kAssetRowsFrom);
    st.bind(1, company_id).bind(2, asset_id).bind(3, month);
    while (st.step()) rerun.push_back(st.text(0));
  }
  conn->prepare(kDeleteAssetRowsFrom).bind(1, company_id).bind(2, asset_id).bind(3, month).exec();
  for (const auto& period : rerun)
    for (const auto& key : month_note_keys(*conn, company_id, period)) {
      const auto cut = key.find('_');
      if (cut == std::string::npos) continue;
      post_month_note(*conn, company_id, period, key.substr(0, cut), key.substr(cut + 1));
    }

  if (base.is_zero()) {
    delete_gl_note(*conn, company_id, "DISPOSAL", asset_id);
  } else {
    std::vector<GlNoteLine> lines;
    if (!accumulated.is_zero()) lines.push_back({depreciation_account, accumulated, zero});
    if (!net.is_zero()) lines.push_back({"6583", net, zero});
    lines.push_back({asset.account_id, zero, base});
    const GlNote note{std::string(company_id),
                      "CEDARE",
                      "DISPOSAL",
                      "DISPOSAL",
                      std::string(asset_id),
                      std::string(date),
                      "Scoatere din funcțiune mijloc fix " + std::string(asset_id),
                      std::nullopt,
                      "CED-" + std::string(asset_id)};
    post_gl_note(*conn, note, lines);
  }

  Decimal reserve;
  {
    auto st = conn->prepare(std::string(kRevaluationColumns) + kRevaluationsOfAsset);
    st.bind(1, company_id).bind(2, asset_id);
    while (st.step())
      if (auto v = read_decimal(st.text(9))) reserve += *v;
  }
  AssetRevaluationPosting realisation{std::string(company_id),
                                      "RREAL-" + std::string(asset_id),
                                      std::string(date),
                                      asset.account_id,
                                      depreciation_account,
                                      zero,
                                      zero,
                                      zero,
                                      zero,
                                      zero,
                                      zero,
                                      std::max(reserve, zero)};
  post_asset_revaluation_gl(*conn, realisation);
  conn->prepare(kMarkDisposed)
      .bind(1, asset_id)
      .bind(2, company_id)
      .bind(3, date)
      .bind(4, util::unix_seconds_now())
      .exec();
  tx.commit();
}

}  // namespace tovanel::db
