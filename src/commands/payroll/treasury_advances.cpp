#include "commands/payroll/treasury_advances.hpp"

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "db/payroll/employees.hpp"
#include "db/payroll/treasury_advances.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(TreasuryAdvance, id, company_id, employee_id, amount, currency, granted_date,
                    method, status, notes, created_at, updated_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kCommandsTreasuryAdvancesBadAmount = "amount must be a valid decimal";
constexpr std::string_view kAmountNotPositive = "Suma avansului trebuie să fie mai mare decât 0.";
constexpr std::string_view kBadGrantedDate =
    "Data acordării avansului trebuie să fie o dată reală, în formatul AAAA-LL-ZZ.";
constexpr std::string_view kBadReturnDate =
    "Data restituirii avansului trebuie să fie o dată reală, în formatul AAAA-LL-ZZ.";
constexpr std::string_view kReturnBeforeGrant =
    "Data restituirii nu poate fi înaintea datei acordării avansului.";
constexpr std::string_view kCommandsTreasuryAdvancesNotCompanyEmployee =
    "Angajatul selectat nu aparține companiei.";
constexpr std::string_view kOnlyGrantedReturned = "Only 'granted' advances can be returned";
constexpr std::string_view kOnlyGrantedDeleted = "Only draft 'granted' advances can be deleted";
constexpr std::string_view kCommandsTreasuryAdvancesChangedMeanwhile =
    "Avansul a fost modificat între timp. Reîncărcați lista și reîncercați.";
constexpr std::string_view kCommandsTreasuryAdvancesLockedOnDelete =
    "Perioada {} este blocată ({lock}) — avansul nu poate fi șters. Deblocați "
    "perioada pentru a înregistra o corecție.";
constexpr std::string_view kGrantText = "Acordare avans trezorerie {}";
constexpr std::string_view kReturnText = "Restituire avans trezorerie neutilizat";

constexpr std::string_view kGrantSource = "AVANS_TREZORERIE";
constexpr std::string_view kReturnSource = "AVANS_RETURN";
constexpr std::string_view kCommandsTreasuryAdvancesJournalType = "AVANS";
constexpr std::string_view kCommandsTreasuryAdvancesAdvanceAccount = "542";

struct CreateAdvanceInput {
  std::string company_id;
  std::optional<std::string> employee_id;
  std::string amount;
  std::optional<std::string> currency;
  std::string granted_date;
  std::optional<std::string> method;
  std::optional<std::string> notes;
};
TOVANEL_JSON_RECORD(CreateAdvanceInput, company_id, employee_id, amount, currency, granted_date,
                    method, notes)

struct CreateAdvanceArgs {
  CreateAdvanceInput input;
};
TOVANEL_JSON_RECORD(CreateAdvanceArgs, input)

struct AdvanceKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(AdvanceKeyArgs, id, company_id)

struct ReturnAdvanceArgs {
  std::string id;
  std::string company_id;
  std::string return_date;
};
TOVANEL_JSON_RECORD(ReturnAdvanceArgs, id, company_id, return_date)

struct CommandsTreasuryAdvancesCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsTreasuryAdvancesCompanyArgs, company_id)

std::string money_account(const std::string& method) { return method == "bank" ? "5121" : "5311"; }

Decimal commands_treasury_advances_parse_amount(std::string_view text) {
  const std::string t = util::trim(text);
  if (auto plain = Decimal::parse(t)) return *plain;
  if (auto sci = Decimal::parse_with_exponent(t)) return *sci;
  throw AppError::validation(std::string(kCommandsTreasuryAdvancesBadAmount));
}

std::vector<db::TreasuryAdvance> list_treasury_advances(
    const AppState& state, const CommandsTreasuryAdvancesCompanyArgs& args) {
  return db::list_treasury_advances(state.pool(), args.company_id);
}

db::TreasuryAdvance get_treasury_advance(const AppState& state, const AdvanceKeyArgs& args) {
  auto conn = state.pool().acquire();
  return db::fetch_treasury_advance(*conn, args.company_id, args.id);
}

db::TreasuryAdvance create_treasury_advance(const AppState& state, const CreateAdvanceArgs& args) {
  const CreateAdvanceInput& in = args.input;
  const Decimal amount = commands_treasury_advances_parse_amount(in.amount).round_dp(
      2, RoundingMode::HalfAwayFromZero);
  if (!(amount > Decimal())) throw AppError::validation(std::string(kAmountNotPositive));
  if (!util::parse_iso_date(in.granted_date)) {
    throw AppError::validation(std::string(kBadGrantedDate));
  }
  // The settlement feeds this employee's payroll, so it must be one of the company's.
  if (in.employee_id) {
    try {
      db::get_employee(state.pool(), *in.employee_id, in.company_id);
    } catch (const AppError& e) {
      if (e.kind() != ErrorKind::NotFound) throw;
      throw AppError::validation(std::string(kCommandsTreasuryAdvancesNotCompanyEmployee));
    }
  }
  db::TreasuryAdvance a;
  a.id = util::uuid_v7();
  a.company_id = in.company_id;
  a.employee_id = in.employee_id;
  a.amount = amount.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
  a.currency = in.currency.value_or("RON");
  a.granted_date = in.granted_date;
  a.method = in.method.value_or("cash");
  a.notes = in.notes;
  a.created_at = a.updated_at = util::unix_seconds_now();
  const db::GlNote note{a.company_id,
                        "AVZ-" + a.id.substr(0, 8),
                        std::string(kCommandsTreasuryAdvancesJournalType),
                        std::string(kGrantSource),
                        a.id,
                        a.granted_date,
                        fmt::format(fmt::runtime(kGrantText), a.employee_id.value_or("-")),
                        std::nullopt,
                        std::nullopt};
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  db::insert_treasury_advance(*conn, a);
  db::post_gl_note(*conn, note,
                   {{std::string(kCommandsTreasuryAdvancesAdvanceAccount), amount, Decimal()},
                    {money_account(a.method), Decimal(), amount}});
  db::TreasuryAdvance stored = db::fetch_treasury_advance(*conn, a.company_id, a.id);
  tx.commit();
  return stored;
}

db::TreasuryAdvance return_treasury_advance(const AppState& state, const ReturnAdvanceArgs& args) {
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  const db::TreasuryAdvance a = db::fetch_treasury_advance(*conn, args.company_id, args.id);
  if (a.status != "granted") throw AppError::validation(std::string(kOnlyGrantedReturned));
  if (!util::parse_iso_date(args.return_date)) {
    throw AppError::validation(std::string(kBadReturnDate));
  }
  if (args.return_date < a.granted_date) {
    throw AppError::validation(std::string(kReturnBeforeGrant));
  }
  if (!db::set_granted_advance_status(*conn, a.company_id, a.id, "returned",
                                      util::unix_seconds_now())) {
    throw AppError::validation(std::string(kCommandsTreasuryAdvancesChangedMeanwhile));
  }
  const Decimal amount = Decimal::parse(a.amount).value_or(Decimal());
  const db::GlNote note{a.company_id,
                        "RET-" + a.id.substr(0, 8),
                        std::string(kCommandsTreasuryAdvancesJournalType),
                        std::string(kReturnSource),
                        a.id,
                        args.return_date,
                        std::string(kReturnText),
                        std::nullopt,
                        std::nullopt};
  db::post_gl_note(*conn, note,
                   {{money_account(a.method), amount, Decimal()},
                    {std::string(kCommandsTreasuryAdvancesAdvanceAccount), Decimal(), amount}});
  db::TreasuryAdvance stored = db::fetch_treasury_advance(*conn, a.company_id, a.id);
  tx.commit();
  return stored;
}

void delete_treasury_advance(const AppState& state, const AdvanceKeyArgs& args) {
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  const db::TreasuryAdvance a = db::fetch_treasury_advance(*conn, args.company_id, args.id);
  if (a.status != "granted") throw AppError::validation(std::string(kOnlyGrantedDeleted));
  for (const auto& month : db::advance_note_months(*conn, a.company_id, a.id)) {
    db::refuse_locked_booking(*conn, a.company_id, month, kCommandsTreasuryAdvancesLockedOnDelete,
                              db::Booking::kLedger);
  }
  db::delete_gl_note(*conn, a.company_id, kGrantSource, a.id);
  if (!db::delete_granted_advance(*conn, a.company_id, a.id)) {
    throw AppError::validation(std::string(kCommandsTreasuryAdvancesChangedMeanwhile));
  }
  tx.commit();
}

}  // namespace

void register_treasury_advance_commands(CommandRegistry& registry) {
  registry.add("list_treasury_advances", list_treasury_advances);
  registry.add("get_treasury_advance", get_treasury_advance);
  registry.add("create_treasury_advance", create_treasury_advance);
  registry.add("return_treasury_advance", return_treasury_advance);
  registry.add("delete_treasury_advance", delete_treasury_advance);
}

}  // namespace tovanel
