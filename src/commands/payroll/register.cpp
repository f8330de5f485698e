// The secondary offices and the employee register (REGES) export.

#include <algorithm>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "commands/payroll/payroll.hpp"
#include "db/payroll/employees.hpp"
#include "db/payroll/offices.hpp"
#include "error/app_error.hpp"
#include "util/csv.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(SecondaryOffice, id, company_id, cif, name, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

constexpr std::string_view kBadCif = "CIF sediu secundar invalid — verificați cifra de control.";
constexpr std::string_view kDuplicateCif = "Există deja un sediu secundar cu CIF {}.";
constexpr std::string_view kNotCsv =
    "Registrul salariaților se exportă ca fișier CSV: alegeți un nume cu extensia .csv.";
constexpr std::string_view kPayrollRegisterHeader =
    "Nume,CNP,Funcția,Cod COR,Tip contract,Durată contract,Data angajării,Data încetării,"
    "Ore normă/zi,Salariu brut (RON)\n";

struct PayrollRegisterCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(PayrollRegisterCompanyArgs, company_id)

struct PayrollRegisterIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(PayrollRegisterIdCompanyArgs, id, company_id)

struct CreateOfficeArgs {
  std::string company_id;
  std::string cif;
  std::string name;
};
TOVANEL_JSON_RECORD(CreateOfficeArgs, company_id, cif, name)

struct PayrollRegisterRegisterArgs {
  std::string company_id;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(PayrollRegisterRegisterArgs, company_id, dest_path)

std::vector<db::SecondaryOffice> list_secondary_offices(const AppState& state,
                                                        const PayrollRegisterCompanyArgs& a) {
  return db::list_secondary_offices(state.pool(), a.company_id);
}

db::SecondaryOffice create_secondary_office(const AppState& state, const CreateOfficeArgs& a) {
  const std::string cif = util::trim(a.cif);
  // The fiscal-code check lets an empty text pass; an office needs one.
  if (cif.empty() || !util::validate_cui(cif)) throw AppError::validation(std::string(kBadCif));
  const db::SecondaryOffice office{util::uuid_v7(), a.company_id, cif, util::trim(a.name),
                                   util::unix_seconds_now()};
  try {
    db::insert_secondary_office(state.pool(), office);
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Database && e.text().find("UNIQUE") != std::string::npos) {
      throw AppError::validation(fmt::format(fmt::runtime(kDuplicateCif), cif));
    }
    throw;
  }
  for (auto& row : db::list_secondary_offices(state.pool(), a.company_id)) {
    if (row.id == office.id) return row;
  }
  throw AppError::not_found();
}

void delete_secondary_office(const AppState& state, const PayrollRegisterIdCompanyArgs& a) {
  db::delete_secondary_office(state.pool(), a.id, a.company_id);
}

std::string contract_word(const std::string& code) {
  if (code.empty()) return "";
  if (code == "N") return "CIM normă întreagă";
  if (code[0] == 'P') return "CIM part-time " + code;
  return code;
}

// CSV text only: a name ending in .xlsx or .zip would hold text its readers cannot open.
std::string export_reges_register(const AppState& state, const PayrollRegisterRegisterArgs& a) {
  const auto path = util::validate_export_path(a.dest_path);
  if (path.extension() != ".csv") throw AppError::validation(std::string(kNotCsv));
  auto employees = db::list_payroll_employees(state.pool(), a.company_id);
  std::stable_sort(employees.begin(), employees.end(),
                   [](const auto& x, const auto& y) { return x.full_name < y.full_name; });
  std::string out(kPayrollRegisterHeader);
  for (const auto& e : employees) {
    out += util::csv_quote_cell(e.full_name) + ',' + util::csv_quote_cell(e.cnp) + ',' +
           util::csv_quote_cell(e.functia) + ',' + util::csv_quote_cell(e.cod_cor) + ',' +
           util::csv_quote_cell(contract_word(e.tip_contract)) + ',' +
           util::csv_quote_cell(e.contract_end_date ? "determinată" : "nedeterminată") + ',' +
           util::csv_quote_cell(e.employment_date.value_or("")) + ',' +
           util::csv_quote_cell(e.contract_end_date.value_or("")) + ',' +
           std::to_string(e.ore_norma) + ',' + util::csv_amount_cell(e.gross_salary) + '\n';
  }
  util::write_private(path, out);
  return a.dest_path;
}

}  // namespace

void register_payroll_register_commands(CommandRegistry& registry) {
  registry.add("list_secondary_offices", list_secondary_offices);
  registry.add("create_secondary_office", create_secondary_office);
  registry.add("delete_secondary_office", delete_secondary_office);
  registry.add("export_reges_register", export_reges_register);
}

}  // namespace tovanel
