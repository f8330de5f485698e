#include "db/payroll/expense_reports.hpp"

#include "db/row.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kReportColumns =
    "SELECT id, company_id, advance_id, employee_id, delegation_from, delegation_to, "
    "destination, days, diurna_acordata, diurna_neimpozabila, diurna_impozabila, salariu_baza, "
    "diurna_interna, diurna_breakdown_json, report_date, status, notes, created_at, updated_at "
    "FROM expense_reports";
constexpr const char* kFetchWhere = " WHERE id=?1 AND company_id=?2";
constexpr const char* kDeconturiExpenseReportsListWhere =
    " WHERE company_id=?1 ORDER BY report_date DESC, created_at DESC";
constexpr const char* kDeconturiExpenseReportsLines =
    "SELECT id, report_id, category, description, amount, vat_amount, account_code "
    "FROM expense_lines WHERE report_id=?1 ORDER BY rowid";
constexpr const char* kInsertReport =
    "INSERT INTO expense_reports (id, company_id, advance_id, employee_id, delegation_from, "
    "delegation_to, destination, days, diurna_acordata, diurna_neimpozabila, diurna_impozabila, "
    "salariu_baza, diurna_interna, diurna_breakdown_json, report_date, status, notes, created_at, "
    "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,'draft',?16,?17,?17)";
constexpr const char* kDeconturiExpenseReportsInsertLine =
    "INSERT INTO expense_lines (id, report_id, category, description, amount, vat_amount, "
    "account_code) VALUES (?1,?2,?3,?4,?5,?6,?7)";
constexpr const char* kApprove =
    "UPDATE expense_reports SET status='approved', updated_at=?1 WHERE id=?2 AND company_id=?3 "
    "AND status='draft'";
constexpr const char* kDeconturiExpenseReportsDeleteDraft =
    "DELETE FROM expense_reports WHERE id=?1 AND company_id=?2 AND status='draft'";

ExpenseReport read_report(const Statement& st) {
  ExpenseReport r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.advance_id = st.optional_text(2);
  r.employee_id = st.optional_text(3);
  r.delegation_from = st.optional_text(4);
  r.delegation_to = st.optional_text(5);
  r.destination = st.optional_text(6);
  r.days = st.optional_int64(7);
  r.diurna_acordata = st.optional_text(8);
  r.diurna_neimpozabila = st.optional_text(9);
  r.diurna_impozabila = st.optional_text(10);
  r.salariu_baza = st.optional_text(11);
  r.diurna_interna = st.optional_text(12);
  r.diurna_breakdown_json = st.optional_text(13);
  r.report_date = text(st, 14, "report_date");
  r.status = text(st, 15, "status");
  r.notes = st.optional_text(16);
  r.created_at = int64(st, 17, "created_at");
  r.updated_at = int64(st, 18, "updated_at");
  return r;
}

}  // namespace

ExpenseReport fetch_expense_report(Connection& conn, const std::string& company_id,
                                   const std::string& id) {
  auto st = conn.prepare(std::string(kReportColumns) + kFetchWhere);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_report(st);
}

std::vector<ExpenseReport> list_expense_reports(Connection& conn, const std::string& company_id) {
  auto st = conn.prepare(std::string(kReportColumns) + kDeconturiExpenseReportsListWhere);
  st.bind(1, company_id);
  std::vector<ExpenseReport> out;
  while (st.step()) out.push_back(read_report(st));
  return out;
}

std::vector<ExpenseLine> list_expense_lines(Connection& conn, const std::string& report_id) {
  auto st = conn.prepare(kDeconturiExpenseReportsLines);
  st.bind(1, report_id);
  std::vector<ExpenseLine> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "report_id"), text(st, 2, "category"),
                   st.optional_text(3), text(st, 4, "amount"), st.optional_text(5),
                   text(st, 6, "account_code")});
  }
  return out;
}

void insert_expense_report(Connection& conn, const ExpenseReport& r) {
  conn.prepare(kInsertReport)
      .bind(1, r.id)
      .bind(2, r.company_id)
      .bind(3, r.advance_id)
      .bind(4, r.employee_id)
      .bind(5, r.delegation_from)
      .bind(6, r.delegation_to)
      .bind(7, r.destination)
      .bind(8, r.days)
      .bind(9, r.diurna_acordata)
      .bind(10, r.diurna_neimpozabila)
      .bind(11, r.diurna_impozabila)
      .bind(12, r.salariu_baza)
      .bind(13, r.diurna_interna)
      .bind(14, r.diurna_breakdown_json)
      .bind(15, r.report_date)
      .bind(16, r.notes)
      .bind(17, r.created_at)
      .exec();
}

void insert_expense_line(Connection& conn, const ExpenseLine& l) {
  conn.prepare(kDeconturiExpenseReportsInsertLine)
      .bind(1, l.id)
      .bind(2, l.report_id)
      .bind(3, l.category)
      .bind(4, l.description)
      .bind(5, l.amount)
      .bind(6, l.vat_amount)
      .bind(7, l.account_code)
      .exec();
}

bool approve_draft_expense_report(Connection& conn, const std::string& company_id,
                                  const std::string& id, std::int64_t now) {
  conn.prepare(kApprove).bind(1, now).bind(2, id).bind(3, company_id).exec();
  return conn.changes() > 0;
}

bool delete_draft_expense_report(Connection& conn, const std::string& company_id,
                                 const std::string& id) {
  conn.prepare(kDeconturiExpenseReportsDeleteDraft).bind(1, id).bind(2, company_id).exec();
  return conn.changes() > 0;
}

}  // namespace tovanel::db
