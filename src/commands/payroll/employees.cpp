// list_employees, create_employee, update_employee, delete_employee.

#include "db/payroll/employees.hpp"

#include <chrono>
#include <optional>
#include <string>

#include "commands/payroll/payroll.hpp"
#include "domain/payroll/amount_input.hpp"
#include "domain/payroll/rates.hpp"
#include "error/app_error.hpp"
#include "util/cnp.hpp"
#include "util/dates.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(Employee, id, company_id, cnp, full_name, gross_salary, personal_deduction,
                    deducere_suplimentara_copii, employment_date, contract_end_date, active,
                    tip_asigurat, pensionar, tip_contract, ore_norma, exceptie_cas_min, sediu_cif,
                    beneficiar_suma_netaxabila, functia, cod_cor, created_at, updated_at,
                    persoane_intretinere)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kPayrollEmployeesNameRequired = "Numele angajatului e obligatoriu.";
constexpr std::string_view kPayrollEmployeesGrossLabel = "Salariul brut";
constexpr std::string_view kDeductionLabel = "Deducerea personală";
constexpr std::string_view kChildrenLabel = "Deducerea suplimentară pentru copii";
constexpr std::string_view kPayrollEmployeesBadCnp =
    "CNP-ul angajatului nu este valid (13 cifre cu cifra de control corectă).";
constexpr std::string_view kBadContract = "Tipul contractului trebuie să fie N sau P1…P7.";
constexpr std::string_view kBadNorm = "Norma zilnică trebuie să fie de 6, 7 sau 8 ore.";
constexpr std::string_view kBadHiringDate =
    "Data angajării trebuie să fie o dată reală, în formatul AAAA-LL-ZZ.";
constexpr std::string_view kBadEndDate =
    "Data încetării contractului trebuie să fie o dată reală, în formatul AAAA-LL-ZZ.";
constexpr std::string_view kEndBeforeHiring =
    "Data încetării contractului nu poate fi înaintea datei angajării.";
constexpr std::string_view kBadDependants =
    "Numărul persoanelor în întreținere nu poate fi negativ.";

struct PayrollEmployeesCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(PayrollEmployeesCompanyArgs, company_id)

struct PayrollEmployeesIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(PayrollEmployeesIdCompanyArgs, id, company_id)

struct CreateEmployeeInput {
  std::string company_id;
  std::string cnp;
  std::string full_name;
  std::string gross_salary;
  std::optional<std::string> personal_deduction;
  std::optional<std::string> deducere_suplimentara_copii;
  std::optional<std::string> employment_date;
  std::optional<std::string> contract_end_date;
  std::optional<std::string> tip_asigurat;
  std::optional<bool> pensionar;
  std::optional<std::string> tip_contract;
  std::optional<std::int64_t> ore_norma;
  std::optional<std::string> exceptie_cas_min;
  std::optional<std::string> sediu_cif;
  std::optional<bool> beneficiar_suma_netaxabila;
  std::optional<std::string> functia;
  std::optional<std::string> cod_cor;
  std::optional<std::int64_t> persoane_intretinere;
};
TOVANEL_JSON_RECORD(CreateEmployeeInput, company_id, cnp, full_name, gross_salary,
                    personal_deduction, deducere_suplimentara_copii, employment_date,
                    contract_end_date, tip_asigurat, pensionar, tip_contract, ore_norma,
                    exceptie_cas_min, sediu_cif, beneficiar_suma_netaxabila, functia, cod_cor,
                    persoane_intretinere)

struct CreateEmployeeArgs {
  CreateEmployeeInput input;
};
TOVANEL_JSON_RECORD(CreateEmployeeArgs, input)

struct UpdateEmployeeInput {
  std::optional<std::string> cnp;
  std::optional<std::string> full_name;
  std::optional<std::string> gross_salary;
  std::optional<std::string> personal_deduction;
  std::optional<std::string> deducere_suplimentara_copii;
  std::optional<std::string> employment_date;
  std::optional<std::string> contract_end_date;
  std::optional<bool> active;
  std::optional<std::string> tip_asigurat;
  std::optional<bool> pensionar;
  std::optional<std::string> tip_contract;
  std::optional<std::int64_t> ore_norma;
  std::optional<std::string> exceptie_cas_min;
  std::optional<std::string> sediu_cif;
  std::optional<bool> beneficiar_suma_netaxabila;
  std::optional<std::string> functia;
  std::optional<std::string> cod_cor;
  std::optional<std::int64_t> persoane_intretinere;
  // Set to drop the dependants: the employee gets no basic personal deduction here.
  std::optional<bool> clear_persoane_intretinere;
};
TOVANEL_JSON_RECORD(UpdateEmployeeInput, cnp, full_name, gross_salary, personal_deduction,
                    deducere_suplimentara_copii, employment_date, contract_end_date, active,
                    tip_asigurat, pensionar, tip_contract, ore_norma, exceptie_cas_min, sediu_cif,
                    beneficiar_suma_netaxabila, functia, cod_cor, persoane_intretinere,
                    clear_persoane_intretinere)

struct UpdateEmployeeArgs {
  std::string id;
  std::string company_id;
  UpdateEmployeeInput input;
};
TOVANEL_JSON_RECORD(UpdateEmployeeArgs, id, company_id, input)

std::string payroll_employees_amount_text(std::string_view label, const std::string& value) {
  return domain::parse_salary_amount(label, value).to_string();
}

// A given date is a real YYYY-MM-DD day; the empty text clears the date.
std::optional<std::string> date_or_clear(const std::string& text, std::string_view refusal) {
  const std::string trimmed = util::trim(text);
  if (trimmed.empty()) return std::nullopt;
  if (!util::parse_iso_date(trimmed)) throw AppError::validation(std::string(refusal));
  return trimmed;
}

bool is_contract_type(std::string_view code) {
  return code == "N" || (code.size() == 2 && code[0] == 'P' && code[1] >= '1' && code[1] <= '7');
}

// An identification may be left empty until it is known (a foreign employee waits for the
// tax number the authority gives in place of a CNP, of the same form); the D112 refuses
// the month while it is missing. One that is typed must hold.
void check_cnp(const std::string& cnp) {
  if (cnp.empty()) return;
  if (!util::validate_cnp(cnp)) throw AppError::validation(std::string(kPayrollEmployeesBadCnp));
}
void payroll_employees_check_contract(const std::string& code) {
  if (!is_contract_type(code)) throw AppError::validation(std::string(kBadContract));
}
void check_norm(std::int64_t hours) {
  if (hours < 6 || hours > 8) throw AppError::validation(std::string(kBadNorm));
}

// What holds between fields, checked on the merged row.
void check_window_and_dependants(const db::Employee& e) {
  if (e.employment_date && e.contract_end_date && *e.contract_end_date < *e.employment_date) {
    throw AppError::validation(std::string(kEndBeforeHiring));
  }
  if (e.persoane_intretinere && *e.persoane_intretinere < 0) {
    throw AppError::validation(std::string(kBadDependants));
  }
}

// The saved employee, and under "belowMinWage" the minimum wage of the month the salary is
// paid from (the hiring month when later than the current one) when a full-time contract of
// an active employee earns less; the save stands, the form only warns.
util::Json saved_employee_answer(const AppState& state, const db::Employee& e) {
  db::Employee saved = db::get_employee(state.pool(), e.id, e.company_id);
  util::Json answer = saved;
  answer["belowMinWage"] = nullptr;
  const auto gross = util::Decimal::parse(saved.gross_salary);
  if (!saved.active || !gross) return answer;
  std::string month = util::today_local_iso().substr(0, 7);
  if (saved.employment_date && saved.employment_date->substr(0, 7) > month) {
    month = saved.employment_date->substr(0, 7);
  }
  const auto ymd = util::parse_iso_date(month + "-01");
  if (!ymd) return answer;
  const auto shortfall = domain::min_wage_shortfall(state.pool(), saved.tip_contract, *gross,
                                                    static_cast<int>(ymd->year()),
                                                    static_cast<unsigned>(ymd->month()));
  if (shortfall) {
    answer["belowMinWage"] = {{"minWage", shortfall->min_wage.to_string()},
                              {"month", shortfall->month}};
  }
  return answer;
}

std::vector<db::Employee> list_employees(const AppState& state,
                                         const PayrollEmployeesCompanyArgs& args) {
  return db::list_payroll_employees(state.pool(), args.company_id);
}

util::Json create_employee(const AppState& state, const CreateEmployeeArgs& args) {
  const auto& in = args.input;
  if (util::trim(in.full_name).empty())
    throw AppError::validation(std::string(kPayrollEmployeesNameRequired));
  db::Employee e;
  e.gross_salary = payroll_employees_amount_text(kPayrollEmployeesGrossLabel, in.gross_salary);
  e.personal_deduction =
      payroll_employees_amount_text(kDeductionLabel, in.personal_deduction.value_or("0"));
  e.deducere_suplimentara_copii =
      payroll_employees_amount_text(kChildrenLabel, in.deducere_suplimentara_copii.value_or("0"));
  if (in.employment_date) e.employment_date = date_or_clear(*in.employment_date, kBadHiringDate);
  if (in.contract_end_date) e.contract_end_date = date_or_clear(*in.contract_end_date, kBadEndDate);
  e.id = util::uuid_v7();
  e.company_id = in.company_id;
  e.cnp = util::trim(in.cnp);
  e.full_name = util::trim(in.full_name);
  e.tip_asigurat = in.tip_asigurat.value_or("1");
  e.pensionar = in.pensionar.value_or(false);
  e.tip_contract = in.tip_contract.value_or("N");
  e.ore_norma = in.ore_norma.value_or(8);
  e.exceptie_cas_min = in.exceptie_cas_min.value_or("");
  e.sediu_cif = util::trim(in.sediu_cif.value_or(""));
  e.beneficiar_suma_netaxabila = in.beneficiar_suma_netaxabila.value_or(false);
  e.functia = util::trim(in.functia.value_or(""));
  e.cod_cor = util::trim(in.cod_cor.value_or(""));
  e.persoane_intretinere = in.persoane_intretinere;
  e.created_at = e.updated_at = util::unix_seconds_now();
  check_cnp(e.cnp);
  payroll_employees_check_contract(e.tip_contract);
  check_norm(e.ore_norma);
  check_window_and_dependants(e);
  db::insert_employee(state.pool(), e);
  return saved_employee_answer(state, e);
}

util::Json update_employee(const AppState& state, const UpdateEmployeeArgs& args) {
  db::Employee e = db::get_employee(state.pool(), args.id, args.company_id);
  const auto& in = args.input;
  if (in.gross_salary)
    e.gross_salary = payroll_employees_amount_text(kPayrollEmployeesGrossLabel, *in.gross_salary);
  if (in.personal_deduction)
    e.personal_deduction = payroll_employees_amount_text(kDeductionLabel, *in.personal_deduction);
  if (in.deducere_suplimentara_copii) {
    e.deducere_suplimentara_copii =
        payroll_employees_amount_text(kChildrenLabel, *in.deducere_suplimentara_copii);
  }
  if (in.employment_date) e.employment_date = date_or_clear(*in.employment_date, kBadHiringDate);
  if (in.contract_end_date) e.contract_end_date = date_or_clear(*in.contract_end_date, kBadEndDate);
  if (in.cnp) e.cnp = util::trim(*in.cnp);
  if (in.full_name) e.full_name = *in.full_name;
  if (in.active) e.active = *in.active;
  if (in.tip_asigurat) e.tip_asigurat = *in.tip_asigurat;
  if (in.pensionar) e.pensionar = *in.pensionar;
  if (in.tip_contract) e.tip_contract = *in.tip_contract;
  if (in.ore_norma) e.ore_norma = *in.ore_norma;
  if (in.exceptie_cas_min) e.exceptie_cas_min = *in.exceptie_cas_min;
  if (in.sediu_cif) e.sediu_cif = *in.sediu_cif;
  if (in.beneficiar_suma_netaxabila) e.beneficiar_suma_netaxabila = *in.beneficiar_suma_netaxabila;
  if (in.functia) e.functia = *in.functia;
  if (in.cod_cor) e.cod_cor = *in.cod_cor;
  if (in.persoane_intretinere) e.persoane_intretinere = *in.persoane_intretinere;
  if (in.clear_persoane_intretinere.value_or(false)) e.persoane_intretinere.reset();
  e.updated_at = util::unix_seconds_now();
  // Only the fields given are checked: a row stored before these checks stays editable.
  if (in.cnp) check_cnp(e.cnp);
  if (in.tip_contract) payroll_employees_check_contract(e.tip_contract);
  if (in.ore_norma) check_norm(e.ore_norma);
  check_window_and_dependants(e);
  db::update_employee(state.pool(), e);
  return saved_employee_answer(state, e);
}

void delete_employee(const AppState& state, const PayrollEmployeesIdCompanyArgs& args) {
  db::get_employee(state.pool(), args.id, args.company_id);
  db::delete_employee(state.pool(), args.id, args.company_id);
}

}  // namespace

void register_payroll_employee_commands(CommandRegistry& registry) {
  registry.add("list_employees", list_employees);
  registry.add("create_employee", create_employee);
  registry.add("update_employee", update_employee);
  registry.add("delete_employee", delete_employee);
}

}  // namespace tovanel
