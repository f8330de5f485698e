#include "db/adjustments/accruals.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/adjustments/provisions.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kAccrualsBadKind =
    "Tip invalid (prepaid = cheltuieli în avans / deferred = venituri în avans).";
constexpr std::string_view kAccrualsNoDescription = "Descrierea este obligatorie.";
constexpr std::string_view kNoCounter = "Contul de cheltuială/venit (6xx/7xx) este obligatoriu.";
constexpr std::string_view kBadStart = "Perioada de start trebuie în format AAAA-LL.";
constexpr std::string_view kBadMonths = "Numărul de luni trebuie ≥ 1.";
constexpr std::string_view kAccrualsNotPositive = "Suma trebuie să fie pozitivă.";
constexpr std::string_view kAccrualsBadPeriod = "Perioada trebuie în format AAAA-LL.";
constexpr std::string_view kAccrualsDeleteLocked =
    "Perioada {} este blocată ({lock}) — înregistrarea în avans nu poate fi ștearsă. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kRecognition = "Recunoaștere cheltuieli/venituri în avans (471/472)";

constexpr const char* kAccrualsColumns =
    "SELECT id, company_id, kind, description, counter_acct, total_amount, start_period, months, "
    "notes, created_at, updated_at FROM accruals ";
constexpr const char* kAccrualsById = "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kAccrualsOfCompany =
    "WHERE company_id = ?1 ORDER BY start_period DESC, created_at DESC, id DESC";
constexpr const char* kAccrualsInsert =
    "INSERT INTO accruals (id, company_id, kind, description, counter_acct, total_amount, "
    "start_period, months, notes, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "?9, ?10, ?10)";
constexpr const char* kDeferMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 AND "
    "source_type = 'ACCRUAL_DEFER' AND source_id = ?2 ORDER BY 1";
constexpr const char* kAccrualsDelete = "DELETE FROM accruals WHERE id = ?1 AND company_id = ?2";
constexpr const char* kRecognised =
    "SELECT source_id FROM gl_journal WHERE company_id = ?1 AND source_type = 'ACCRUAL' "
    "AND source_id >= ?2 AND source_id <= ?3 ORDER BY source_id";

Accrual accruals_read(const Statement& st) {
  Accrual a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.kind = text(st, 2, "kind");
  a.description = text(st, 3, "description");
  a.counter_acct = text(st, 4, "counter_acct");
  a.total_amount = text(st, 5, "total_amount");
  a.start_period = text(st, 6, "start_period");
  a.months = int64(st, 7, "months");
  a.notes = st.optional_text(8);
  a.created_at = int64(st, 9, "created_at");
  a.updated_at = int64(st, 10, "updated_at");
  return a;
}

std::vector<Accrual> query(Connection& conn, std::string_view company_id) {
  auto st = conn.prepare(std::string(kAccrualsColumns) + kAccrualsOfCompany);
  st.bind(1, company_id);
  std::vector<Accrual> out;
  while (st.step()) out.push_back(accruals_read(st));
  return out;
}

std::int64_t month_number(std::string_view period) {
  return std::stoll(std::string(period.substr(0, 4))) * 12 +
         std::stoll(std::string(period.substr(5, 2))) - 1;
}

std::string accruals_period_of(std::int64_t number) {
  return fmt::format("{:04}-{:02}", number / 12, number % 12 + 1);
}

// The share of month i: the rounded monthly amount while anything is left, the rest in the
// last month, so the shares add up to the total and never pass it.
Decimal share(const Decimal& total, std::int64_t months, std::int64_t i) {
  const Decimal monthly = (total / Decimal(months)).round_dp(2, RoundingMode::HalfAwayFromZero);
  const Decimal before = std::min(total, monthly * Decimal(i));
  const Decimal through = i == months - 1 ? total : std::min(total, monthly * Decimal(i + 1));
  return std::max(through - before, Decimal());
}

NotePostingResult post_month(Connection& conn, std::string_view company_id,
                             const std::vector<Accrual>& schedules, std::string_view period) {
  const std::int64_t month = month_number(period);
  std::vector<AccountPair> pairs;
  for (const auto& a : schedules) {
    if (!is_valid_period(a.start_period)) continue;
    const std::int64_t i = month - month_number(a.start_period);
    if (i < 0 || i >= a.months) continue;
    const auto total = Decimal::parse_with_exponent(util::trim(a.total_amount));
    if (!total) continue;
    const Decimal amount = share(*total, a.months, i);
    if (amount <= Decimal()) continue;
    if (a.kind == "prepaid")
      pairs.push_back({a.counter_acct, "471", amount});
    else
      pairs.push_back({"472", a.counter_acct, amount});
  }
  return post_gl_note_from_pairs(
      conn, {std::string(company_id), "DIVERSE", "ACCRUAL", std::string(period),
             last_day_of_period(period), std::string(kRecognition), std::move(pairs)});
}

}  // namespace

Accrual create_accrual(Pool& pool, const CreateAccrualInput& in) {
  if (in.kind != "prepaid" && in.kind != "deferred")
    throw AppError::validation(std::string(kAccrualsBadKind));
  const std::string description = util::trim(in.description);
  if (description.empty()) throw AppError::validation(std::string(kAccrualsNoDescription));
  const std::string counter = util::trim(in.counter_acct);
  if (counter.empty()) throw AppError::validation(std::string(kNoCounter));
  if (!is_valid_period(in.start_period)) throw AppError::validation(std::string(kBadStart));
  if (in.months < 1) throw AppError::validation(std::string(kBadMonths));
  // Taken to the bani at entry: the schedule recognises what it stores, and 0.004 is no amount.
  const Decimal amount =
      parse_adjustment_amount(in.total_amount).rescale(2, RoundingMode::TowardZero);
  if (amount <= Decimal()) throw AppError::validation(std::string(kAccrualsNotPositive));

  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  conn->prepare(kAccrualsInsert)
      .bind(1, id)
      .bind(2, in.company_id)
      .bind(3, in.kind)
      .bind(4, description)
      .bind(5, counter)
      .bind(6, amount.to_string())
      .bind(7, in.start_period)
      .bind(8, in.months)
      .bind(9, in.notes ? std::optional(util::trim(*in.notes)) : std::nullopt)
      .bind(10, util::unix_seconds_now())
      .exec();
  const bool prepaid = in.kind == "prepaid";
  post_gl_note_from_pairs(
      *conn,
      {in.company_id,
       "DIVERSE",
       "ACCRUAL_DEFER",
       id,
       in.start_period + "-01",
       fmt::format("Constituire {} în avans: {}", prepaid ? "cheltuieli" : "venituri", description),
       {{prepaid ? "471" : counter, prepaid ? counter : "472", amount}}});
  auto st = conn->prepare(std::string(kAccrualsColumns) + kAccrualsById);
  st.bind(1, id).bind(2, in.company_id);
  if (!st.step()) throw AppError::not_found();
  Accrual out = accruals_read(st);
  tx.commit();
  return out;
}

std::vector<Accrual> query_accruals(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  return query(*conn, company_id);
}

void delete_accrual(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto months = conn->prepare(kDeferMonths);
    months.bind(1, company_id).bind(2, id);
    refuse_locked_months(*conn, company_id, months, kAccrualsDeleteLocked, Booking::kLedger);
  }
  std::optional<Accrual> schedule;
  {
    auto st = conn->prepare(std::string(kAccrualsColumns) + kAccrualsById);
    st.bind(1, id).bind(2, company_id);
    if (st.step()) schedule = accruals_read(st);
  }
  if (conn->prepare(kAccrualsDelete).bind(1, id).bind(2, company_id).exec() == 0)
    throw AppError::not_found();
  delete_gl_note(*conn, company_id, "ACCRUAL_DEFER", id);
  // Months already recognised lose the schedule's share now, not at their next run.
  if (schedule && is_valid_period(schedule->start_period)) {
    const std::int64_t first = month_number(schedule->start_period);
    std::vector<std::string> months;
    {
      auto st = conn->prepare(kRecognised);
      st.bind(1, company_id)
          .bind(2, accruals_period_of(first))
          .bind(3, accruals_period_of(first + schedule->months - 1));
      while (st.step()) months.push_back(st.text(0));
    }
    const auto remaining = query(*conn, company_id);
    for (const auto& month : months)
      if (is_valid_period(month)) post_month(*conn, company_id, remaining, month);
  }
  tx.commit();
}

NotePostingResult run_accruals(Pool& pool, std::string_view company_id, std::string_view period) {
  if (!is_valid_period(period)) throw AppError::validation(std::string(kAccrualsBadPeriod));
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const auto result = post_month(*conn, company_id, query(*conn, company_id), period);
  tx.commit();
  return result;
}

}  // namespace tovanel::db
