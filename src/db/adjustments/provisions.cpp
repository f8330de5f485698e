#include "db/adjustments/provisions.hpp"

#include <chrono>

#include <fmt/format.h>

#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr std::string_view kProvisionsBadAmount = "Suma este invalidă.";
constexpr std::string_view kBadAccount = "Contul de provizion trebuie din clasa 151x (1511–1518).";
constexpr std::string_view kProvisionsNoDescription = "Descrierea este obligatorie.";
constexpr std::string_view kBadCreatedPeriod = "Perioada de constituire trebuie în format AAAA-LL.";
constexpr std::string_view kConditions =
    "Provizionul se recunoaște doar dacă sunt îndeplinite CUMULATIV cele trei condiții (OMFP "
    "1802/2014 pct. 374): obligație actuală, ieșire probabilă de resurse, estimare credibilă.";
constexpr std::string_view kProvisionsNotPositive = "Suma trebuie să fie pozitivă.";
constexpr std::string_view kProvisionsBadPeriod = "Perioada trebuie în format AAAA-LL.";
constexpr std::string_view kAlreadyReversed = "Provizionul este deja reluat.";
constexpr std::string_view kReversedBefore =
    "Perioada reluării ({}) nu poate fi anterioară lunii de constituire a provizionului ({}).";
constexpr std::string_view kProvisionsDeleteLocked =
    "Perioada {} este blocată ({lock}) — provizionul nu poate fi șters. Deblocați "
    "perioada pentru a înregistra o corecție.";

constexpr const char* kProvisionsColumns =
    "SELECT id, company_id, account_15x, description, amount, probability, expected_settlement, "
    "deductible, status, created_period, reversed_period, notes, created_at, updated_at "
    "FROM provisions ";
constexpr const char* kProvisionsById = "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kProvisionsOfCompany =
    "WHERE company_id = ?1 ORDER BY created_period DESC, created_at DESC, id DESC";
constexpr const char* kProvisionsInsert =
    "INSERT INTO provisions (id, company_id, account_15x, description, amount, probability, "
    "expected_settlement, deductible, status, created_period, notes, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'active', ?9, ?10, ?11, ?11)";
constexpr const char* kReverse =
    "UPDATE provisions SET status = 'reversed', reversed_period = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kProvisionsNoteMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 AND "
    "source_type IN ('PROVISION', 'PROVISION_REVERSE') AND source_id = ?2 ORDER BY 1";
constexpr const char* kProvisionsDelete =
    "DELETE FROM provisions WHERE id = ?1 AND company_id = ?2";

std::optional<std::string> provisions_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return util::trim(*text);
}

Provision provisions_read(const Statement& st) {
  Provision p;
  p.id = text(st, 0, "id");
  p.company_id = text(st, 1, "company_id");
  p.account_15x = text(st, 2, "account_15x");
  p.description = text(st, 3, "description");
  p.amount = text(st, 4, "amount");
  p.probability = st.optional_text(5);
  p.expected_settlement = st.optional_text(6);
  p.deductible = flag(st, 7, "deductible");
  p.status = text(st, 8, "status");
  p.created_period = text(st, 9, "created_period");
  p.reversed_period = st.optional_text(10);
  p.notes = st.optional_text(11);
  p.created_at = int64(st, 12, "created_at");
  p.updated_at = int64(st, 13, "updated_at");
  return p;
}

Provision fetch(Connection& conn, std::string_view id, std::string_view company_id) {
  auto st = conn.prepare(std::string(kProvisionsColumns) + kProvisionsById);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return provisions_read(st);
}

}  // namespace

Decimal parse_adjustment_amount(std::string_view text) {
  // Only the canonical form: "1e3" or "1.000,50" would be read differently elsewhere.
  const auto v = util::parse_amount_text(text);
  if (!v) throw AppError::validation(std::string(kProvisionsBadAmount));
  return *v;
}

bool is_valid_period(std::string_view p) {
  if (p.size() != 7 || p[4] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (p[i] < '0' || p[i] > '9') return false;
  // Months 00 and 13 would date a note on no real day, or count a month twice.
  const int month = (p[5] - '0') * 10 + (p[6] - '0');
  return month >= 1 && month <= 12;
}

std::string last_day_of_period(std::string_view period) {
  const int year = std::stoi(std::string(period.substr(0, 4)));
  const unsigned month = static_cast<unsigned>(std::stoi(std::string(period.substr(5, 2))));
  const std::chrono::year_month_day_last last{std::chrono::year{year} / std::chrono::month{month} /
                                              std::chrono::last};
  return fmt::format("{:04}-{:02}-{:02}", year, month, static_cast<unsigned>(last.day()));
}

Provision create_provision(Pool& pool, const CreateProvisionInput& in) {
  const std::string account = util::trim(in.account15x);
  if (account.size() != 4 || account.substr(0, 3) != "151")
    throw AppError::validation(std::string(kBadAccount));
  const std::string description = util::trim(in.description);
  if (description.empty()) throw AppError::validation(std::string(kProvisionsNoDescription));
  if (!is_valid_period(in.created_period))
    throw AppError::validation(std::string(kBadCreatedPeriod));
  if (!in.obligation_present.value_or(false) || !in.outflow_probable.value_or(false) ||
      !in.estimate_reliable.value_or(false))
    throw AppError::validation(std::string(kConditions));
  const Decimal amount = parse_adjustment_amount(in.amount);
  if (amount <= Decimal()) throw AppError::validation(std::string(kProvisionsNotPositive));

  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  conn->prepare(kProvisionsInsert)
      .bind(1, id)
      .bind(2, in.company_id)
      .bind(3, account)
      .bind(4, description)
      .bind(5, amount.to_string())
      .bind(6, provisions_trimmed(in.probability))
      .bind(7, provisions_trimmed(in.expected_settlement))
      .bind(8, in.deductible.value_or(false))
      .bind(9, in.created_period)
      .bind(10, provisions_trimmed(in.notes))
      .bind(11, util::unix_seconds_now())
      .exec();
  post_gl_note_from_pairs(*conn,
                          {in.company_id,
                           "DIVERSE",
                           "PROVISION",
                           id,
                           last_day_of_period(in.created_period),
                           fmt::format("Constituire provizion ({}): {}", account, description),
                           {{"6812", account, amount}}});
  Provision out = fetch(*conn, id, in.company_id);
  tx.commit();
  return out;
}

std::vector<Provision> list_provisions(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kProvisionsColumns) + kProvisionsOfCompany);
  st.bind(1, company_id);
  std::vector<Provision> out;
  while (st.step()) out.push_back(provisions_read(st));
  return out;
}

Provision reverse_provision(Pool& pool, std::string_view id, std::string_view company_id,
                            std::string_view period) {
  if (!is_valid_period(period)) throw AppError::validation(std::string(kProvisionsBadPeriod));
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Provision p = fetch(*conn, id, company_id);
  if (p.status == "reversed") throw AppError::validation(std::string(kAlreadyReversed));
  if (period < std::string_view(p.created_period))
    throw AppError::validation(
        fmt::format(fmt::runtime(kReversedBefore), period, p.created_period));
  const Decimal amount = Decimal::parse_with_exponent(util::trim(p.amount)).value_or(Decimal());
  post_gl_note_from_pairs(*conn,
                          {std::string(company_id),
                           "DIVERSE",
                           "PROVISION_REVERSE",
                           std::string(id),
                           last_day_of_period(period),
                           fmt::format("Reluare provizion ({}): {}", p.account_15x, p.description),
                           {{p.account_15x, "7812", amount}}});
  conn->prepare(kReverse)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, period)
      .bind(4, util::unix_seconds_now())
      .exec();
  Provision out = fetch(*conn, id, company_id);
  tx.commit();
  return out;
}

void delete_provision(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto months = conn->prepare(kProvisionsNoteMonths);
    months.bind(1, company_id).bind(2, id);
    refuse_locked_months(*conn, company_id, months, kProvisionsDeleteLocked, Booking::kLedger);
  }
  if (conn->prepare(kProvisionsDelete).bind(1, id).bind(2, company_id).exec() == 0)
    throw AppError::not_found();
  // The provision's note and the note of its reversal share its id.
  for (const char* source_type : {"PROVISION", "PROVISION_REVERSE"})
    delete_gl_note(*conn, company_id, source_type, id);
  tx.commit();
}

}  // namespace tovanel::db
