#include "domain/payroll/run.hpp"

#include <map>

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "db/payroll/config.hpp"
#include "db/period_locks.hpp"
#include "db/sqlite.hpp"
#include "domain/payroll/calendar.hpp"
#include "domain/payroll/rates.hpp"
#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

using util::RoundingMode;

constexpr std::string_view kNotWholeMonth =
    "Statul de salarii se calculează pe o lună întreagă: de la prima la ultima zi a aceleiași "
    "luni (de exemplu 2026-03-01 și 2026-03-31).";
constexpr std::string_view kPayrollRunLocked =
    "Perioada {} este blocată ({lock}) — salariile nu pot fi repostate. Deblocați "
    "perioada pentru a înregistra o corecție.";
constexpr std::string_view kPayrollRunJournal = "SALARII";
constexpr std::string_view kPayrollRunSourceType = "PAYROLL";

std::string payroll_run_money(const Decimal& v) {
  return v.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

// Measured by the month's own row, which for a month past the built-in table is the one typed.
std::optional<PayrollRunShortfall> below_min_wage(const EmployeePayroll& p, const Month& month,
                                                  const PayrollRates& rates) {
  const auto gross = util::Decimal::parse(p.employee.gross_salary);
  if (!gross) return std::nullopt;
  const auto shortfall = min_wage_shortfall(p.employee.tip_contract, *gross, rates,
                                            month_key(month.year, month.month));
  if (!shortfall) return std::nullopt;
  return PayrollRunShortfall{gross->to_string(), shortfall->min_wage.to_string()};
}

PayrollRunRow row_of(const EmployeePayroll& p, const Month& month, const PayrollRates& rates) {
  const bool leave = p.has_medical_leave;
  return {p.employee.id,
          p.employee.full_name,
          payroll_run_money(leave ? p.leave.salary_gross + p.leave.indemnity_total : p.gross),
          payroll_run_money(leave ? p.leave.total_cas : p.cas),
          payroll_run_money(leave ? p.leave.total_cass : p.cass),
          payroll_run_money(leave ? p.leave.total_income_tax : p.income_tax),
          payroll_run_money(leave ? p.leave.total_net : p.net),
          payroll_run_money(leave ? p.leave.cam : p.cam),
          payroll_run_money(p.spor),
          payroll_run_money(p.total_retinut),
          payroll_run_money(p.net_employee),
          below_min_wage(p, month, rates)};
}

// Each line stands on its own amount, so a month without salary gross still posts the
// contributions it owes (a per-diem excess, a minimum-base top-up).
std::vector<db::GlNoteLine> payroll_run_note_lines(const PayrollMonth& m,
                                                   const db::PayrollConfig& c) {
  std::vector<db::GlNoteLine> lines;
  const auto debit = [&](const std::string& account, const Decimal& amount) {
    if (!amount.is_zero()) lines.push_back({account, amount, Decimal()});
  };
  const auto credit = [&](const std::string& account, const Decimal& amount) {
    if (!amount.is_zero()) lines.push_back({account, Decimal(), amount});
  };
  debit(c.cheltuieli_salarii, m.total_gross_salary);
  debit(c.cheltuieli_salarii, m.total_extra_income);
  credit("625", m.total_extra_income);
  credit(c.salarii_datorate, m.total_gross_salary);
  debit(c.salarii_datorate, m.total_cas + m.total_cass + m.total_income_tax);
  credit(c.cas, m.total_cas);
  credit(c.cass, m.total_cass);
  credit(c.impozit, m.total_income_tax);
  debit("4282", m.total_extra_withholding);
  credit(c.salarii_datorate, m.total_extra_withholding);
  debit(c.cheltuieli_cam, m.total_cam);
  credit(c.cam, m.total_cam);
  debit(c.cheltuieli_concedii, m.total_min_base_cas_diff + m.total_min_base_cass_diff);
  credit(c.cas, m.total_min_base_cas_diff);
  credit(c.cass, m.total_min_base_cass_diff);
  debit(c.cheltuieli_concedii, m.total_leave_employer);
  debit("4382", m.total_leave_fund);
  credit("423", m.total_leave_employer + m.total_leave_fund);
  debit("423", m.total_leave_cas + m.total_leave_cass + m.total_leave_tax);
  credit(c.cas, m.total_leave_cas);
  credit(c.cass, m.total_leave_cass);
  credit(c.impozit, m.total_leave_tax);
  std::map<std::string, Decimal> by_account;
  Decimal withheld;
  for (const auto& r : m.retineri_postings) {
    by_account[r.account] += r.amount;
    withheld += r.amount;
  }
  debit(c.salarii_datorate, withheld);
  for (const auto& [account, amount] : by_account) credit(account, amount);
  return lines;
}

}  // namespace

Month require_whole_month(const std::string& period_from, const std::string& period_to) {
  const auto month = parse_period(period_from.substr(0, 7));
  const bool whole =
      month && period_from.size() == 10 && period_to.size() == 10 &&
      period_from.substr(7) == "-01" && period_to.substr(0, 7) == period_from.substr(0, 7) &&
      period_to.substr(7) == fmt::format("-{:02}", days_in_month(month->year, month->month));
  if (!whole) throw AppError::validation(std::string(kNotWholeMonth));
  return *month;
}

PayrollRunResult post_payroll_gl(db::Pool& pool, const std::string& company_id,
                                 const std::string& period_from, const std::string& period_to) {
  const Month month = require_whole_month(period_from, period_to);
  const PayrollMonth m = compute_payroll_month(pool, company_id, month.year, month.month);

  PayrollRunResult out;
  for (const auto& p : m.employees) out.states.push_back(row_of(p, month, m.rates));
  out.total_gross =
      payroll_run_money(m.total_gross_salary + m.total_leave_employer + m.total_leave_fund);
  out.total_cas = payroll_run_money(m.total_cas + m.total_leave_cas);
  out.total_cass = payroll_run_money(m.total_cass + m.total_leave_cass);
  out.total_income_tax = payroll_run_money(m.total_income_tax + m.total_leave_tax);
  out.total_net = payroll_run_money(m.total_net);
  out.total_cam = payroll_run_money(m.total_cam);
  out.total_retinut = payroll_run_money(m.total_retinut);
  out.entry_date = period_to;

  const db::PayrollConfig config = db::get_payroll_config(pool, company_id);
  const std::vector<db::GlNoteLine> lines = payroll_run_note_lines(m, config);
  const std::string source_id = period_from + "_" + period_to;

  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  db::refuse_locked_booking(*conn, company_id, period_to, kPayrollRunLocked, db::Booking::kPayroll);
  if (lines.empty()) {
    db::delete_gl_note(*conn, company_id, kPayrollRunSourceType, source_id);
  } else {
    db::GlNote note;
    note.company_id = company_id;
    note.journal_id = kPayrollRunJournal;
    note.journal_type = kPayrollRunSourceType;
    note.source_type = kPayrollRunSourceType;
    note.source_id = source_id;
    note.number = "SAL-" + period_to;
    note.transaction_date = period_to;
    note.description = "State de salarii " + period_from + " … " + period_to;
    db::post_gl_note(*conn, note, lines);
    out.posted = true;
  }
  tx.commit();
  return out;
}

}  // namespace tovanel::domain
