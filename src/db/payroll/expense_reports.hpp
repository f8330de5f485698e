#pragma once
// Expense reports of delegated employees and their lines; approved reports are posted and
// feed the payroll the taxable excess of their per diem.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct ExpenseReport {
  std::string id;
  std::string company_id;
  std::optional<std::string> advance_id;
  std::optional<std::string> employee_id;
  std::optional<std::string> delegation_from;
  std::optional<std::string> delegation_to;
  std::optional<std::string> destination;
  std::optional<std::int64_t> days;
  std::optional<std::string> diurna_acordata;
  std::optional<std::string> diurna_neimpozabila;
  std::optional<std::string> diurna_impozabila;
  std::optional<std::string> salariu_baza;
  std::optional<std::string> diurna_interna;
  std::optional<std::string> diurna_breakdown_json;
  std::string report_date;
  std::string status = "draft";
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct ExpenseLine {
  std::string id;
  std::string report_id;
  std::string category;
  std::optional<std::string> description;
  std::string amount;
  std::optional<std::string> vat_amount;
  std::string account_code;
};

// NotFound when the company has no report with that id.
ExpenseReport fetch_expense_report(Connection& conn, const std::string& company_id,
                                   const std::string& id);
std::vector<ExpenseReport> list_expense_reports(Connection& conn, const std::string& company_id);
std::vector<ExpenseLine> list_expense_lines(Connection& conn, const std::string& report_id);
void insert_expense_report(Connection& conn, const ExpenseReport& r);
void insert_expense_line(Connection& conn, const ExpenseLine& l);
// Guarded on the draft status: false when the report is no longer a draft.
bool approve_draft_expense_report(Connection& conn, const std::string& company_id,
                                  const std::string& id, std::int64_t now);
bool delete_draft_expense_report(Connection& conn, const std::string& company_id,
                                 const std::string& id);

}  // namespace tovanel::db
