// The payroll configuration commands and the monthly additions (sporuri) and net
// deductions (retineri) of the employees.

#include <optional>
#include <string>

#include <fmt/format.h>

#include "commands/payroll/payroll.hpp"
#include "db/payroll/additions.hpp"
#include "db/payroll/config.hpp"
#include "domain/payroll/period.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(PayrollConfig, cheltuieli_salarii, salarii_datorate, cas, cass, impozit,
                    cheltuieli_cam, cam, concedii, cheltuieli_concedii, net_casa, net_banca,
                    diurna_interna, diurna_plafon_neimpozabil, diurna_cazare, is_override)
TOVANEL_JSON_RECORD(Spor, id, company_id, employee_id, period, amount, kind, description,
                    created_at, updated_at)
TOVANEL_JSON_RECORD(Retinere, id, company_id, employee_id, period, amount, kind, creditor, account,
                    priority, created_at, updated_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;

constexpr std::string_view kAccountNotCode =
    "{} trebuie să fie un simbol de cont format doar din cifre (de exemplu 641).";
constexpr std::string_view kAmountNotPlain =
    "{} trebuie să fie o sumă pozitivă sau zero, în formatul 1234.56.";

constexpr std::string_view kSporPeriod = "Perioada spor trebuie să fie în format YYYY-MM.";
constexpr std::string_view kSporScientific =
    "Suma spor invalidă — folosiți formatul 1234.56 (fără notație științifică).";
constexpr std::string_view kSporNotDecimal = "Suma spor invalidă — folosiți formatul 1234.56.";
constexpr std::string_view kSporNegative = "Suma spor nu poate fi negativă.";
constexpr std::string_view kSporClash =
    "Există deja un spor de tip „{}\" pentru acest angajat în perioada {}.";

constexpr std::string_view kRetinerePeriod = "Perioada reținere trebuie să fie în format YYYY-MM.";
constexpr std::string_view kRetinereScientific =
    "Suma reținere invalidă — folosiți formatul 1234.56 (fără notație științifică).";
constexpr std::string_view kRetinereNotDecimal =
    "Suma reținere invalidă — folosiți formatul 1234.56.";
constexpr std::string_view kRetinereNotPositive = "Suma reținere trebuie să fie strict pozitivă.";
constexpr std::string_view kRetinereAccount = "Contul reținerii trebuie să fie 427, 4282 sau 462.";
constexpr std::string_view kChildSupport = "pensie_alimentara";

// ---- configuration ----

struct MonthlyItemsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(MonthlyItemsCompanyArgs, company_id)

struct MonthlyItemsIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(MonthlyItemsIdCompanyArgs, id, company_id)

struct CompanyPeriodArgs {
  std::string company_id;
  std::string period;
};
TOVANEL_JSON_RECORD(CompanyPeriodArgs, company_id, period)

struct SetPayrollConfigInput {
  std::optional<std::string> cont_cheltuieli_salarii, cont_salarii_datorate, cont_cas, cont_cass,
      cont_impozit, cont_cheltuieli_cam, cont_cam, cont_concedii, cont_cheltuieli_concedii,
      cont_net_casa, cont_net_banca, diurna_interna, diurna_plafon_neimpozabil, diurna_cazare;
};
TOVANEL_JSON_RECORD(SetPayrollConfigInput, cont_cheltuieli_salarii, cont_salarii_datorate, cont_cas,
                    cont_cass, cont_impozit, cont_cheltuieli_cam, cont_cam, cont_concedii,
                    cont_cheltuieli_concedii, cont_net_casa, cont_net_banca, diurna_interna,
                    diurna_plafon_neimpozabil, diurna_cazare)

struct SetPayrollConfigArgs {
  std::string company_id;
  SetPayrollConfigInput input;
};
TOVANEL_JSON_RECORD(SetPayrollConfigArgs, company_id, input)

// The posting writes these codes into ledger lines, the per-diem split computes with the
// amounts: a value that is neither would break them later, far from where it was typed.
std::optional<std::string> account_code(std::string_view label,
                                        const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string code = util::trim(*value);
  const bool digits = !code.empty() && code.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw AppError::validation(fmt::format(fmt::runtime(kAccountNotCode), label));
  return code;
}

std::optional<std::string> monthly_items_plain_amount(std::string_view label,
                                                      const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string text = util::trim(*value);
  const auto number = Decimal::parse(text);
  if (!number || number->is_negative() || text.find_first_of("+") != std::string::npos) {
    throw AppError::validation(fmt::format(fmt::runtime(kAmountNotPlain), label));
  }
  return text;
}

db::PayrollConfig get_payroll_config_cmd(const AppState& state,
                                         const MonthlyItemsCompanyArgs& args) {
  return db::get_payroll_config(state.pool(), args.company_id);
}

db::PayrollConfig set_payroll_config_cmd(const AppState& state, const SetPayrollConfigArgs& args) {
  const auto& in = args.input;
  const db::PayrollConfigValues values = {
      account_code("Contul de cheltuieli cu salariile", in.cont_cheltuieli_salarii),
      account_code("Contul salariilor datorate", in.cont_salarii_datorate),
      account_code("Contul CAS", in.cont_cas),
      account_code("Contul CASS", in.cont_cass),
      account_code("Contul impozitului pe salarii", in.cont_impozit),
      account_code("Contul de cheltuieli CAM", in.cont_cheltuieli_cam),
      account_code("Contul CAM", in.cont_cam),
      account_code("Contul concediilor", in.cont_concedii),
      account_code("Contul de cheltuieli cu concediile", in.cont_cheltuieli_concedii),
      account_code("Contul de casă pentru plata salariilor", in.cont_net_casa),
      account_code("Contul de bancă pentru plata salariilor", in.cont_net_banca),
      monthly_items_plain_amount("Diurna internă", in.diurna_interna),
      monthly_items_plain_amount("Plafonul neimpozabil al diurnei", in.diurna_plafon_neimpozabil),
      monthly_items_plain_amount("Indemnizația de cazare", in.diurna_cazare),
  };
  db::set_payroll_config(state.pool(), args.company_id, values);
  return db::get_payroll_config(state.pool(), args.company_id);
}

db::PayrollConfig reset_payroll_config_cmd(const AppState& state,
                                           const MonthlyItemsCompanyArgs& args) {
  db::reset_payroll_config(state.pool(), args.company_id);
  return db::default_payroll_config();
}

// ---- additions and deductions ----

struct AmountTexts {
  std::string_view scientific, not_decimal, refused_sign;
};

// Plain decimal text with the decimals typed; `positive` refuses zero as well.
std::string monthly_amount(const std::string& value, const AmountTexts& texts, bool positive) {
  const std::string text = util::trim(value);
  if (text.find_first_of("eE") != std::string::npos) {
    throw AppError::validation(std::string(texts.scientific));
  }
  const auto number = Decimal::parse(text);
  if (!number) throw AppError::validation(std::string(texts.not_decimal));
  if (number->is_negative() || (positive && number->is_zero())) {
    throw AppError::validation(std::string(texts.refused_sign));
  }
  return number->to_string();
}

constexpr AmountTexts kSporTexts{kSporScientific, kSporNotDecimal, kSporNegative};
constexpr AmountTexts kRetinereTexts{kRetinereScientific, kRetinereNotDecimal,
                                     kRetinereNotPositive};

// A row keyed by another spelling of the month would never be counted.
void check_period(const std::string& period, std::string_view refusal) {
  if (!domain::parse_period(period)) throw AppError::validation(std::string(refusal));
}

std::string check_retinere_account(const std::string& account) {
  const std::string code = util::trim(account);
  if (code != "427" && code != "4282" && code != "462") {
    throw AppError::validation(std::string(kRetinereAccount));
  }
  return code;
}

struct CreateSporInput {
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::string amount;
  std::optional<std::string> kind;
  std::optional<std::string> description;
};
TOVANEL_JSON_RECORD(CreateSporInput, company_id, employee_id, period, amount, kind, description)

struct CreateSporArgs {
  CreateSporInput input;
};
TOVANEL_JSON_RECORD(CreateSporArgs, input)

struct UpdateSporInput {
  std::optional<std::string> amount;
  std::optional<std::string> kind;
  std::optional<std::string> description;
};
TOVANEL_JSON_RECORD(UpdateSporInput, amount, kind, description)

struct UpdateSporArgs {
  std::string id;
  std::string company_id;
  UpdateSporInput input;
};
TOVANEL_JSON_RECORD(UpdateSporArgs, id, company_id, input)

std::vector<db::Spor> list_sporuri(const AppState& state, const CompanyPeriodArgs& args) {
  return db::list_sporuri(state.pool(), args.company_id, args.period);
}

db::Spor create_spor(const AppState& state, const CreateSporArgs& args) {
  const auto& in = args.input;
  check_period(in.period, kSporPeriod);
  db::Spor s;
  s.amount = monthly_amount(in.amount, kSporTexts, false);
  s.kind = util::trim(in.kind.value_or("alte"));
  s.description = util::trim(in.description.value_or(""));
  s.id = util::uuid_v7();
  s.company_id = in.company_id;
  s.employee_id = in.employee_id;
  s.period = in.period;
  s.created_at = s.updated_at = util::unix_seconds_now();
  try {
    db::insert_spor(state.pool(), s);
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Database && e.text().find("UNIQUE") != std::string::npos) {
      throw AppError::validation(fmt::format(fmt::runtime(kSporClash), s.kind, s.period));
    }
    throw;
  }
  return db::get_spor(state.pool(), s.id, s.company_id);
}

db::Spor update_spor(const AppState& state, const UpdateSporArgs& args) {
  db::Spor s = db::get_spor(state.pool(), args.id, args.company_id);
  const auto& in = args.input;
  if (in.amount) s.amount = monthly_amount(*in.amount, kSporTexts, false);
  s.kind = util::trim(in.kind.value_or(s.kind));
  s.description = util::trim(in.description.value_or(s.description));
  s.updated_at = util::unix_seconds_now();
  db::update_spor(state.pool(), s);
  return db::get_spor(state.pool(), args.id, args.company_id);
}

void delete_spor(const AppState& state, const MonthlyItemsIdCompanyArgs& args) {
  db::get_spor(state.pool(), args.id, args.company_id);
  db::delete_spor(state.pool(), args.id, args.company_id);
}

struct CreateRetinereInput {
  std::string company_id;
  std::string employee_id;
  std::string period;
  std::string amount;
  std::optional<std::string> kind;
  std::optional<std::string> creditor;
  std::optional<std::string> account;
  std::optional<std::int64_t> priority;
};
TOVANEL_JSON_RECORD(CreateRetinereInput, company_id, employee_id, period, amount, kind, creditor,
                    account, priority)

struct CreateRetinereArgs {
  CreateRetinereInput input;
};
TOVANEL_JSON_RECORD(CreateRetinereArgs, input)

struct UpdateRetinereInput {
  std::optional<std::string> amount;
  std::optional<std::string> kind;
  std::optional<std::string> creditor;
  std::optional<std::string> account;
  std::optional<std::int64_t> priority;
};
TOVANEL_JSON_RECORD(UpdateRetinereInput, amount, kind, creditor, account, priority)

struct UpdateRetinereArgs {
  std::string id;
  std::string company_id;
  UpdateRetinereInput input;
};
TOVANEL_JSON_RECORD(UpdateRetinereArgs, id, company_id, input)

std::vector<db::Retinere> list_retineri(const AppState& state, const CompanyPeriodArgs& args) {
  return db::list_retineri(state.pool(), args.company_id, args.period);
}

db::Retinere create_retinere(const AppState& state, const CreateRetinereArgs& args) {
  const auto& in = args.input;
  check_period(in.period, kRetinerePeriod);
  db::Retinere r;
  r.amount = monthly_amount(in.amount, kRetinereTexts, true);
  r.kind = util::trim(in.kind.value_or("alte"));
  r.creditor = util::trim(in.creditor.value_or(""));
  r.account = check_retinere_account(in.account.value_or("427"));
  // Child support is served first unless the clerk orders otherwise.
  r.priority = in.priority.value_or(r.kind == kChildSupport ? 1 : 2);
  r.id = util::uuid_v7();
  r.company_id = in.company_id;
  r.employee_id = in.employee_id;
  r.period = in.period;
  r.created_at = r.updated_at = util::unix_seconds_now();
  db::insert_retinere(state.pool(), r);
  return db::get_retinere(state.pool(), r.id, r.company_id);
}

db::Retinere update_retinere(const AppState& state, const UpdateRetinereArgs& args) {
  db::Retinere r = db::get_retinere(state.pool(), args.id, args.company_id);
  const auto& in = args.input;
  if (in.amount) r.amount = monthly_amount(*in.amount, kRetinereTexts, true);
  r.kind = util::trim(in.kind.value_or(r.kind));
  r.creditor = util::trim(in.creditor.value_or(r.creditor));
  if (in.account) r.account = check_retinere_account(*in.account);
  if (in.priority) r.priority = *in.priority;
  r.updated_at = util::unix_seconds_now();
  db::update_retinere(state.pool(), r);
  return db::get_retinere(state.pool(), args.id, args.company_id);
}

void delete_retinere(const AppState& state, const MonthlyItemsIdCompanyArgs& args) {
  db::get_retinere(state.pool(), args.id, args.company_id);
  db::delete_retinere(state.pool(), args.id, args.company_id);
}

}  // namespace

void register_payroll_monthly_item_commands(CommandRegistry& registry) {
  registry.add("get_payroll_config_cmd", get_payroll_config_cmd);
  registry.add("set_payroll_config_cmd", set_payroll_config_cmd);
  registry.add("reset_payroll_config_cmd", reset_payroll_config_cmd);
  registry.add("list_sporuri", list_sporuri);
  registry.add("create_spor", create_spor);
  registry.add("update_spor", update_spor);
  registry.add("delete_spor", delete_spor);
  registry.add("list_retineri", list_retineri);
  registry.add("create_retinere", create_retinere);
  registry.add("update_retinere", update_retinere);
  registry.add("delete_retinere", delete_retinere);
}

}  // namespace tovanel
