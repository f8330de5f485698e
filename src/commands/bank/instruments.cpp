#include "commands/bank/instruments.hpp"

#include <fmt/format.h>

#include "db/bank/instruments.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(PaymentInstrument, id, company_id, kind, direction, partner_id, partner_cui,
                    number, amount, currency, issue_date, scadenta, status, discount_amount,
                    commission_amount, notes, created_at, updated_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;

struct CreatePaymentInstrumentArgs {
  std::string company_id;
  std::string kind;
  std::string direction;
  std::string amount;
  std::string issue_date;
  std::optional<std::string> partner_id;
  std::optional<std::string> partner_cui;
  std::optional<std::string> number;
  std::optional<std::string> currency;
  std::optional<std::string> scadenta;
  std::optional<std::string> notes;
};
TOVANEL_JSON_RECORD(CreatePaymentInstrumentArgs, company_id, kind, direction, amount, issue_date,
                    partner_id, partner_cui, number, currency, scadenta, notes)

struct UpdatePaymentInstrumentArgs {
  std::string id;
  std::string company_id;
  std::string amount;
  std::string issue_date;
  std::optional<std::string> partner_id;
  std::optional<std::string> partner_cui;
  std::optional<std::string> number;
  std::optional<std::string> currency;
  std::optional<std::string> scadenta;
  std::optional<std::string> notes;
};
TOVANEL_JSON_RECORD(UpdatePaymentInstrumentArgs, id, company_id, amount, issue_date, partner_id,
                    partner_cui, number, currency, scadenta, notes)

struct CommandsInstrumentsCreateArgs {
  CreatePaymentInstrumentArgs args;
};
TOVANEL_JSON_RECORD(CommandsInstrumentsCreateArgs, args)

struct CommandsInstrumentsUpdateArgs {
  UpdatePaymentInstrumentArgs args;
};
TOVANEL_JSON_RECORD(CommandsInstrumentsUpdateArgs, args)

struct CommandsInstrumentsIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsInstrumentsIdCompanyArgs, id, company_id)

struct CommandsInstrumentsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsInstrumentsCompanyArgs, company_id)

struct OperationArgs {
  std::string id;
  std::string company_id;
  std::string date;
};
TOVANEL_JSON_RECORD(OperationArgs, id, company_id, date)

struct DiscountArgs {
  std::string id;
  std::string company_id;
  std::string date;
  std::string discount_amount;
  std::optional<std::string> commission_amount;
};
TOVANEL_JSON_RECORD(DiscountArgs, id, company_id, date, discount_amount, commission_amount)

struct DiscountCall {
  DiscountArgs args;
};
TOVANEL_JSON_RECORD(DiscountCall, args)

void require_real_date(std::string_view label, const std::string& text) {
  if (!util::parse_iso_date(util::trim(text))) {
    throw AppError::validation(fmt::format(
        "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).", label, text));
  }
}

void require_due_date(const std::optional<std::string>& scadenta) {
  if (scadenta && !util::trim(*scadenta).empty()) require_real_date("Scadența", *scadenta);
}

// A cheque's empty due date is stored as NULL: the table admits no other value for it.
std::optional<std::string> stored_due_date(const std::string& kind,
                                           const std::optional<std::string>& scadenta) {
  if (kind == "CEC" && scadenta && scadenta->empty()) return std::nullopt;
  return scadenta;
}

db::PaymentInstrument create_payment_instrument(const AppState& state,
                                                const CommandsInstrumentsCreateArgs& call) {
  const auto& a = call.args;
  require_real_date("Data emiterii", a.issue_date);
  require_due_date(a.scadenta);
  if (a.kind != "CEC" && a.kind != "BO") {
    throw AppError::validation(
        fmt::format("Tip instrument invalid: '{}'. Valori acceptate: CEC, BO.", a.kind));
  }
  if (a.direction != "received" && a.direction != "issued") {
    throw AppError::validation(
        fmt::format("Direcție invalidă: '{}'. Valori acceptate: received, issued.", a.direction));
  }
  db::check_instrument_scadenta(a.kind, a.scadenta);
  db::parse_instrument_amount(a.amount);

  db::PaymentInstrument row;
  row.id = util::uuid_v7();
  row.company_id = a.company_id;
  row.kind = a.kind;
  row.direction = a.direction;
  row.partner_id = a.partner_id;
  row.partner_cui = a.partner_cui;
  row.number = a.number;
  row.amount = a.amount;
  row.currency = a.currency.value_or("RON");
  row.issue_date = a.issue_date;
  row.scadenta = stored_due_date(a.kind, a.scadenta);
  row.notes = a.notes;
  row.created_at = util::unix_seconds_now();
  db::insert_payment_instrument(state.pool(), row);
  db::post_registration_note(state.pool(), row.id, row.company_id, row.kind, row.direction,
                             row.amount, row.issue_date, row.partner_cui);
  return db::fetch_payment_instrument(state.pool(), row.id, row.company_id);
}

db::PaymentInstrument update_payment_instrument(const AppState& state,
                                                const CommandsInstrumentsUpdateArgs& call) {
  const auto& a = call.args;
  require_real_date("Data emiterii", a.issue_date);
  require_due_date(a.scadenta);
  const auto stored = db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
  if (stored.status != "registered") {
    throw AppError::validation("Instrumentul poate fi editat doar în status 'registered'.");
  }
  db::check_instrument_scadenta(stored.kind, a.scadenta);
  db::parse_instrument_amount(a.amount);
  db::InstrumentFields f{a.partner_id,
                         a.partner_cui,
                         a.number,
                         a.amount,
                         a.currency.value_or("RON"),
                         a.issue_date,
                         stored_due_date(stored.kind, a.scadenta),
                         a.notes};
  db::update_payment_instrument(state.pool(), a.id, a.company_id, f);
  db::post_registration_note(state.pool(), a.id, a.company_id, stored.kind, stored.direction,
                             a.amount, a.issue_date, a.partner_cui);
  return db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
}

db::PaymentInstrument get_payment_instrument(const AppState& state,
                                             const CommandsInstrumentsIdCompanyArgs& a) {
  return db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
}

std::vector<db::PaymentInstrument> list_payment_instruments(
    const AppState& state, const CommandsInstrumentsCompanyArgs& a) {
  return db::list_payment_instruments(state.pool(), a.company_id);
}

void delete_payment_instrument(const AppState& state, const CommandsInstrumentsIdCompanyArgs& a) {
  db::delete_payment_instrument(state.pool(), a.id, a.company_id);
}

// The account that carries a deposited instrument.
std::string instrument_account(const std::string& kind) { return kind == "CEC" ? "5112" : "5113"; }

enum class CommandsInstrumentsSide { Debit, Credit };

struct Move {
  std::string_view date_label;
  std::string_view required_status;
  std::string_view status_label;
  std::string_view required_direction;
  std::string_view direction_label;
  std::string_view word;
  std::string_view description;  // {0} kind, {1} id
  std::string_view new_status;
  // Line accounts: "*" is the instrument account.
  std::string_view first_account;
  CommandsInstrumentsSide first_side;
  std::string_view second_account;
  CommandsInstrumentsSide second_side;
};

constexpr Move kDeposit{"Data depunerii",
                        "registered",
                        "depunere",
                        "received",
                        "depunere la bancă",
                        "deposit",
                        "Depunere {} la bancă {}",
                        "deposited",
                        "413",
                        CommandsInstrumentsSide::Credit,
                        "*",
                        CommandsInstrumentsSide::Debit};
constexpr Move kCollect{"Data încasării",
                        "deposited",
                        "încasare",
                        "received",
                        "încasare",
                        "collect",
                        "Încasare {} {}",
                        "collected",
                        "*",
                        CommandsInstrumentsSide::Credit,
                        "5121",
                        CommandsInstrumentsSide::Debit};
constexpr Move kDishonor{"Data refuzului",
                         "deposited",
                         "refuz/protest",
                         "received",
                         "refuz/protest",
                         "dishonor",
                         "Refuz/protest {} {}",
                         "dishonored",
                         "*",
                         CommandsInstrumentsSide::Credit,
                         "4111",
                         CommandsInstrumentsSide::Debit};
constexpr Move kPay{"Data plății",
                    "registered",
                    "plată la scadență",
                    "issued",
                    "plată la scadență",
                    "pay",
                    "Plată {} emis {}",
                    "paid",
                    "403",
                    CommandsInstrumentsSide::Debit,
                    "5121",
                    CommandsInstrumentsSide::Credit};

// A discount or commission as typed: canonical decimal text, within the decimal range.
Decimal entered_amount(std::string_view label, const std::string& text) {
  const auto read = util::read_amount_text(text);
  if (read.fault == util::AmountTextFault::TooLarge) util::refuse_too_large(1, label);
  if (!read.ok()) {
    throw AppError::validation(
        fmt::format("{} invalid: '{}'. Folosiți format zecimal (ex: 1234.56).", label, text));
  }
  return read.value;
}

void refuse_direction(std::string_view label, std::string_view required) {
  throw AppError::validation(
      fmt::format("Operația '{}' este disponibilă doar pentru instrumente cu direction='{}'.",
                  label, required));
}

db::GlNoteLine line(std::string account, CommandsInstrumentsSide side, const Decimal& amount) {
  if (side == CommandsInstrumentsSide::Debit) return {std::move(account), amount, Decimal()};
  return {std::move(account), Decimal(), amount};
}

db::PaymentInstrument run_move(const AppState& state, const OperationArgs& a, const Move& m) {
  require_real_date(m.date_label, a.date);
  const auto p = db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
  if (p.status != m.required_status) {
    throw AppError::validation(
        fmt::format("Operația '{}' necesită status '{}', dar instrumentul are status '{}'.",
                    m.status_label, m.required_status, p.status));
  }
  if (p.direction != m.required_direction)
    refuse_direction(m.direction_label, m.required_direction);
  const Decimal amount = db::parse_stored_amount(p.amount);
  auto account = [&](std::string_view code) {
    return code == "*" ? instrument_account(p.kind) : std::string(code);
  };
  db::post_instrument_note(state.pool(), p.id, a.company_id, m.word, a.date,
                           fmt::format(fmt::runtime(m.description), p.kind, a.id),
                           {line(account(m.first_account), m.first_side, amount),
                            line(account(m.second_account), m.second_side, amount)},
                           p.partner_cui);
  db::update_instrument_status(state.pool(), a.id, a.company_id, m.new_status);
  return db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
}

db::PaymentInstrument deposit(const AppState& s, const OperationArgs& a) {
  return run_move(s, a, kDeposit);
}
db::PaymentInstrument collect(const AppState& s, const OperationArgs& a) {
  return run_move(s, a, kCollect);
}
db::PaymentInstrument dishonor(const AppState& s, const OperationArgs& a) {
  return run_move(s, a, kDishonor);
}
db::PaymentInstrument pay(const AppState& s, const OperationArgs& a) {
  return run_move(s, a, kPay);
}

db::PaymentInstrument discount(const AppState& state, const DiscountCall& call) {
  const auto& a = call.args;
  require_real_date("Data scontării", a.date);
  const auto p = db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
  if (p.kind != "BO") {
    throw AppError::validation("Scontarea este disponibilă doar pentru Bilete la ordin (BO).");
  }
  if (p.status != "registered" && p.status != "deposited") {
    throw AppError::validation(
        "Scontarea este posibilă doar din status 'registered' sau 'deposited'.");
  }
  if (p.direction != "received") refuse_direction("scontare", "received");
  const Decimal amount = db::parse_stored_amount(p.amount);
  const Decimal disc = entered_amount("Scont", a.discount_amount);
  const Decimal commission =
      a.commission_amount ? entered_amount("Comision", *a.commission_amount) : Decimal();
  // A negative discount or commission would leave the settlement out of balance after the
  // first notes were posted; refused before anything is written.
  if (disc < Decimal() || commission < Decimal()) {
    throw AppError::validation("Scontul și comisionul nu pot fi negative.");
  }
  if (disc + commission >= amount) {
    throw AppError::validation(
        "Scontul + comisionul nu poate depăși suma totală a instrumentului.");
  }
  const Decimal net = amount - disc - commission;
  const Decimal zero;
  if (p.status == "deposited") {
    db::post_instrument_note(state.pool(), p.id, a.company_id, "deposit_reverse", a.date,
                             fmt::format("Reverse depunere BO {} pentru scontare", a.id),
                             {{"5113", zero, amount}, {"413", amount, zero}}, p.partner_cui);
  }
  db::post_instrument_note(state.pool(), p.id, a.company_id, "discount_remit", a.date,
                           fmt::format("Remitere BO {} spre scontare", a.id),
                           {{"413", zero, amount}, {"5114", amount, zero}}, p.partner_cui);
  std::vector<db::GlNoteLine> settlement{
      {"5114", zero, amount}, {"5121", net, zero}, {"667", disc, zero}};
  if (commission > zero) settlement.push_back({"627", commission, zero});
  db::post_instrument_note(state.pool(), p.id, a.company_id, "collect", a.date,
                           fmt::format("Decontare scontare BO {}", a.id), settlement,
                           p.partner_cui);
  db::record_instrument_discount(state.pool(), a.id, a.company_id, a.discount_amount,
                                 a.commission_amount);
  return db::fetch_payment_instrument(state.pool(), a.id, a.company_id);
}

}  // namespace

void register_instrument_commands(CommandRegistry& registry) {
  registry.add("create_payment_instrument", create_payment_instrument);
  registry.add("update_payment_instrument", update_payment_instrument);
  registry.add("get_payment_instrument", get_payment_instrument);
  registry.add("list_payment_instruments", list_payment_instruments);
  registry.add("delete_payment_instrument", delete_payment_instrument);
  registry.add("deposit_payment_instrument", deposit);
  registry.add("collect_payment_instrument", collect);
  registry.add("dishonor_payment_instrument", dishonor);
  registry.add("pay_payment_instrument", pay);
  registry.add("discount_payment_instrument", discount);
}

}  // namespace tovanel
