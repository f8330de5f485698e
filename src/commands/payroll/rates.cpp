// The payroll figures by month: the built-in table and the months an administrator typed
// from the law for the months past it.

#include "domain/payroll/rates.hpp"

#include <fmt/format.h>

#include "commands/payroll/payroll.hpp"
#include "db/payroll/rates_typed.hpp"
#include "domain/payroll/period.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Decimal;

constexpr const char* kBadMonth = "Luna trebuie scrisă AAAA-LL (de exemplu 2027-01).";
constexpr const char* kBuiltInMonth =
    "Luna {} are parametrii salariali în tabelul programului; ei nu pot fi înlocuiți.";
constexpr const char* kMonthRun =
    "Salariile lunii {} au fost deja calculate; parametrii ei nu mai pot fi schimbați.";
constexpr const char* kBadFigure = "{}: introduceți o sumă în lei, mai mare decât zero.";
constexpr const char* kNoSource =
    "{}: introduceți sursa legală (actul normativ care o stabilește).";
constexpr const char* kCarveOutAboveWage = "Suma netaxabilă nu poate depăși salariul minim brut.";
constexpr const char* kCeilingBelowWage =
    "Plafonul brut al sumei netaxabile nu poate fi sub salariul minim brut.";
constexpr const char* kMinWageLabel = "Salariul minim brut";
constexpr const char* kCarveOutLabel = "Suma netaxabilă";
constexpr const char* kCeilingLabel = "Plafonul brut al sumei netaxabile";
constexpr const char* kBuiltInSource = "tabelul programului";

struct PayrollRatesRow {
  std::string first_month;
  std::string last_month;
  std::string min_wage;
  std::string min_wage_source;
  std::string carve_out;
  std::string carve_out_source;
  std::string carve_out_gross_ceiling;
  std::string carve_out_gross_ceiling_source;
  bool typed = false;
  std::string typed_by;
  std::int64_t typed_at = 0;
};
TOVANEL_JSON_RECORD(PayrollRatesRow, first_month, last_month, min_wage, min_wage_source, carve_out,
                    carve_out_source, carve_out_gross_ceiling, carve_out_gross_ceiling_source,
                    typed, typed_by, typed_at)

struct PayrollRatesInput {
  std::string month;
  std::string min_wage;
  std::string min_wage_source;
  std::string carve_out;
  std::string carve_out_source;
  std::string carve_out_gross_ceiling;
  std::string carve_out_gross_ceiling_source;
};
TOVANEL_JSON_RECORD(PayrollRatesInput, month, min_wage, min_wage_source, carve_out,
                    carve_out_source, carve_out_gross_ceiling, carve_out_gross_ceiling_source)

struct SetPayrollRatesArgs {
  PayrollRatesInput input;
};
TOVANEL_JSON_RECORD(SetPayrollRatesArgs, input)

std::vector<PayrollRatesRow> list_payroll_rates(const AppState& state) {
  std::vector<PayrollRatesRow> out;
  for (const auto& r : domain::built_in_payroll_rates()) {
    out.push_back({r.first_month, r.last_month, r.min_wage.to_string(), kBuiltInSource,
                   r.carve_out.to_string(), kBuiltInSource, r.carve_out_gross_ceiling.to_string(),
                   kBuiltInSource, false, "", 0});
  }
  for (auto& r : db::list_typed_payroll_rates(state.pool())) {
    out.push_back({r.month, r.month, r.min_wage, r.min_wage_source, r.carve_out, r.carve_out_source,
                   r.carve_out_gross_ceiling, r.carve_out_gross_ceiling_source, true, r.typed_by,
                   r.typed_at});
  }
  return out;
}

// A figure in whole or decimal lei; zero allowed only where the law may set none.
Decimal figure(const std::string& text, const char* label, bool zero_allowed) {
  const auto value = Decimal::parse(util::trim(text));
  if (!value || value->is_negative() || (!zero_allowed && value->is_zero())) {
    throw AppError::validation(fmt::format(fmt::runtime(kBadFigure), label));
  }
  return *value;
}

std::string source(const std::string& text, const char* label) {
  std::string trimmed(util::trim(text));
  if (trimmed.empty()) throw AppError::validation(fmt::format(fmt::runtime(kNoSource), label));
  return trimmed;
}

void set_payroll_rates(const AppState& state, const SetPayrollRatesArgs& args) {
  const auto& in = args.input;
  const std::string month(util::trim(in.month));
  const auto parsed = domain::parse_period(month);
  if (month.size() != 7 || !parsed) throw AppError::validation(kBadMonth);
  if (domain::payroll_rates(parsed->year, parsed->month)) {
    throw AppError::validation(fmt::format(fmt::runtime(kBuiltInMonth), month));
  }
  db::TypedPayrollRates row;
  row.month = month;
  const Decimal min_wage = figure(in.min_wage, kMinWageLabel, false);
  const Decimal carve_out = figure(in.carve_out, kCarveOutLabel, true);
  const Decimal ceiling = figure(in.carve_out_gross_ceiling, kCeilingLabel, false);
  row.min_wage_source = source(in.min_wage_source, kMinWageLabel);
  row.carve_out_source = source(in.carve_out_source, kCarveOutLabel);
  row.carve_out_gross_ceiling_source = source(in.carve_out_gross_ceiling_source, kCeilingLabel);
  if (carve_out > min_wage) throw AppError::validation(kCarveOutAboveWage);
  if (ceiling < min_wage) throw AppError::validation(kCeilingBelowWage);
  row.min_wage = min_wage.to_string();
  row.carve_out = carve_out.to_string();
  row.carve_out_gross_ceiling = ceiling.to_string();
  if (const auto user = current_session_user(state)) row.typed_by = user->username;
  if (!db::store_typed_payroll_rates(state.pool(), row)) {
    throw AppError::validation(fmt::format(fmt::runtime(kMonthRun), month));
  }
}

}  // namespace

void register_payroll_rates_commands(CommandRegistry& registry) {
  registry.add("list_payroll_rates", list_payroll_rates);
  registry.add("set_payroll_rates", set_payroll_rates);
}

}  // namespace tovanel
