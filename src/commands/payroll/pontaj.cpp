#include "commands/payroll/pontaj.hpp"

#include <fmt/format.h>

#include "db/payroll/employees.hpp"
#include "db/payroll/pontaj.hpp"
#include "domain/payroll/period.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Pontaj, id, company_id, employee_id, period, worked_days, overtime_hours,
                    night_hours, absence_days, leave_days, notes, created_at, updated_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kScientificHours =
    "Ore invalide — folosiți formatul 1.5 (fără notație științifică).";
constexpr std::string_view kBadHours = "Ore invalide — folosiți formatul numeric (ex. 1.5).";
constexpr std::string_view kNegativeHours = "Orele nu pot fi negative.";
constexpr std::string_view kCommandsPontajBadPeriod = "Perioada trebuie să fie în format YYYY-MM.";
constexpr std::string_view kNegativeCount = "{} nu poate fi negativ.";
constexpr std::string_view kWorkedLabel = "Zile lucrate";
constexpr std::string_view kAbsenceLabel = "Zile absență";
constexpr std::string_view kLeaveLabel = "Zile concediu";
constexpr std::string_view kCommandsPontajNotCompanyEmployee =
    "Angajatul selectat nu aparține companiei.";

struct CreatePontajInput {
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::int64_t worked_days = 0;
  std::optional<std::string> overtime_hours;
  std::optional<std::string> night_hours;
  std::optional<std::int64_t> absence_days;
  std::optional<std::int64_t> leave_days;
  std::optional<std::string> notes;
};
TOVANEL_JSON_RECORD(CreatePontajInput, company_id, employee_id, period, worked_days, overtime_hours,
                    night_hours, absence_days, leave_days, notes)

struct CreatePontajArgs {
  CreatePontajInput input;
};
TOVANEL_JSON_RECORD(CreatePontajArgs, input)

struct UpdatePontajInput {
  std::optional<std::int64_t> worked_days;
  std::optional<std::string> overtime_hours;
  std::optional<std::string> night_hours;
  std::optional<std::int64_t> absence_days;
  std::optional<std::int64_t> leave_days;
  std::optional<std::string> notes;
};
TOVANEL_JSON_RECORD(UpdatePontajInput, worked_days, overtime_hours, night_hours, absence_days,
                    leave_days, notes)

struct UpdatePontajArgs {
  std::string id;
  std::string company_id;
  UpdatePontajInput input;
};
TOVANEL_JSON_RECORD(UpdatePontajArgs, id, company_id, input)

struct PontajKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(PontajKeyArgs, id, company_id)

struct ListPontajeArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(ListPontajeArgs, company_id, period)

void check_counts(const db::Pontaj& p) {
  const std::pair<std::string_view, std::int64_t> counts[] = {
      {kWorkedLabel, p.worked_days}, {kAbsenceLabel, p.absence_days}, {kLeaveLabel, p.leave_days}};
  for (const auto& [label, value] : counts) {
    if (value < 0) throw AppError::validation(fmt::format(fmt::runtime(kNegativeCount), label));
  }
}

std::vector<db::Pontaj> list_pontaje(const AppState& state, const ListPontajeArgs& args) {
  return db::list_pontaje(state.pool(), args.company_id, args.period);
}

db::Pontaj create_pontaj(const AppState& state, const CreatePontajArgs& args) {
  const CreatePontajInput& in = args.input;
  // The payroll reads a month by its exact key, so a key that is no month is never read.
  if (!domain::parse_period(in.period))
    throw AppError::validation(std::string(kCommandsPontajBadPeriod));
  db::Pontaj p;
  p.worked_days = in.worked_days;
  p.absence_days = in.absence_days.value_or(0);
  p.leave_days = in.leave_days.value_or(0);
  check_counts(p);
  p.overtime_hours = parse_hours(in.overtime_hours.value_or("0"));
  p.night_hours = parse_hours(in.night_hours.value_or("0"));
  p.notes = util::trim(in.notes.value_or(""));
  try {
    db::get_employee(state.pool(), in.employee_id, in.company_id);
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::NotFound) throw;
    throw AppError::validation(std::string(kCommandsPontajNotCompanyEmployee));
  }
  p.id = util::uuid_v7();
  p.company_id = in.company_id;
  p.employee_id = in.employee_id;
  p.period = in.period;
  p.created_at = p.updated_at = util::unix_seconds_now();
  db::insert_pontaj(state.pool(), p);
  return db::fetch_pontaj(state.pool(), p.id, p.company_id);
}

db::Pontaj update_pontaj(const AppState& state, const UpdatePontajArgs& args) {
  db::Pontaj p = db::fetch_pontaj(state.pool(), args.id, args.company_id);
  const UpdatePontajInput& in = args.input;
  if (in.worked_days) p.worked_days = *in.worked_days;
  if (in.absence_days) p.absence_days = *in.absence_days;
  if (in.leave_days) p.leave_days = *in.leave_days;
  check_counts(p);
  if (in.overtime_hours) p.overtime_hours = parse_hours(*in.overtime_hours);
  if (in.night_hours) p.night_hours = parse_hours(*in.night_hours);
  p.notes = util::trim(in.notes.value_or(p.notes));
  p.updated_at = util::unix_seconds_now();
  db::update_pontaj(state.pool(), p);
  return db::fetch_pontaj(state.pool(), p.id, p.company_id);
}

void delete_pontaj(const AppState& state, const PontajKeyArgs& args) {
  db::fetch_pontaj(state.pool(), args.id, args.company_id);
  db::delete_pontaj(state.pool(), args.id, args.company_id);
}

}  // namespace

std::string parse_hours(std::string_view text) {
  const std::string trimmed = util::trim(text);
  if (trimmed.find_first_of("eE") != std::string::npos) {
    throw AppError::validation(std::string(kScientificHours));
  }
  const auto value = util::Decimal::parse(trimmed);
  if (!value) throw AppError::validation(std::string(kBadHours));
  if (*value < util::Decimal()) throw AppError::validation(std::string(kNegativeHours));
  return value->to_string();
}

void register_pontaj_commands(CommandRegistry& registry) {
  registry.add("list_pontaje", list_pontaje);
  registry.add("create_pontaj", create_pontaj);
  registry.add("update_pontaj", update_pontaj);
  registry.add("delete_pontaj", delete_pontaj);
}

}  // namespace tovanel
