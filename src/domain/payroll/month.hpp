#pragma once
// One company's payroll month: every employee employed in the month computed from the
// employee record, the timesheet, the medical-leave certificates, the additions, the net
// deductions and the taxable per-diem excess, and the month's totals.
//
// The same computation stands behind the payroll run, its ledger note and the D112
// declaration. It reads the month in one read transaction and writes nothing. Errors:
// Validation for a month the rate table lacks and for a stored amount that is no number
// (naming its source), Other when a source cannot be read (naming it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/payroll/employees.hpp"
#include "db/payroll/medical_leaves.hpp"
#include "db/payroll/month_reads.hpp"
#include "db/pool/pool.hpp"
#include "domain/payroll/rates.hpp"
#include "util/decimal.hpp"

namespace tovanel::domain {

using util::Decimal;

struct LeaveSlice {
  Decimal employer_amount;
  Decimal fund_amount;
  std::uint32_t working_days = 0;
  bool in_cass_base = false;
  bool taxable = false;
};

struct LeaveMonthPay {
  Decimal salary_gross, salary_contribution_base, indemnity_employer, indemnity_fund,
      indemnity_total, total_cas, total_cass, cam, total_income_tax, total_taxable_base, total_net,
      deduction_applied;
  std::uint32_t paid_days = 0;
};

// The salary of the days no slice covers plus the certificates' indemnities, each
// contribution rounded once on its combined base.
LeaveMonthPay compute_month_pay_with_leave(const std::vector<LeaveSlice>& slices,
                                           const Decimal& gross, const Decimal& deduction,
                                           const Decimal& carve_out, std::uint32_t nzl);

struct PartTimeMinimum {
  Decimal minimum_base, cas_difference, cass_difference;
};

// The employer's top-up of CAS and CASS of a part-time contract whose gross falls below the
// minimum base (minimum wage less the non-taxable amount, prorated to the contract's days).
std::optional<PartTimeMinimum> compute_part_time_min_contributions(
    const Decimal& gross, const std::string& tip_contract, bool exempt, const PayrollRates& rates,
    std::uint32_t contract_days, std::uint32_t nzl);

struct Deduction {
  std::string id;
  std::string kind;
  std::string account;
  Decimal amount;
};

struct AppliedRetinere {
  std::string retinere_id;
  std::string account;
  Decimal amount;
};

struct RetineriCapResult {
  std::vector<AppliedRetinere> applied;
  Decimal total_withheld;
  Decimal net_after;
  bool capped = false;
};

// At most a third of the net for each deduction (a half for child support) and a half
// for all together, served in the order given.
RetineriCapResult apply_retineri_caps(const Decimal& net, const std::vector<Deduction>& list);

struct LeaveBreakdown {
  Decimal salary_gross, salary_contribution_base, total_cas, total_cass, total_income_tax, cam,
      total_net, indemnity_employer, indemnity_fund, indemnity_total, total_taxable_base,
      salary_cas, salary_cass, salary_income_tax, indemnity_income_tax, indemnity_taxable_base;
};

struct EmployeePayroll {
  db::Employee employee;
  std::vector<db::MedicalLeave> medical_leaves;
  Decimal spor, base_salary, gross_with_spor, calc_gross, carve_out;
  Decimal gross, cas, cass, income_tax, net, cam, taxable_base, personal_deduction, child_deduction;
  Decimal cas_with_extra, cass_with_extra, tax_with_extra, taxable_base_with_extra, extra_income,
      extra_withholding;
  Decimal cas_base, cass_base, cam_base_gross, taxable_base_rounded, cam_base_salary, cam_base;
  LeaveBreakdown leave;
  std::optional<PartTimeMinimum> part_time_minimum;
  std::uint32_t window_days = 0, minimum_base_days = 0, paid_days = 0;
  bool has_medical_leave = false;
  std::vector<AppliedRetinere> retineri_applied;
  Decimal total_retinut, net_employee;
  bool retineri_capped = false;
};

struct RetinerePosting {
  std::string account;
  Decimal amount;
};

struct PayrollMonth {
  std::vector<EmployeePayroll> employees;
  std::vector<RetinerePosting> retineri_postings;
  Decimal total_gross_salary, total_cas, total_cass, total_income_tax, total_net, total_cam_base,
      total_cam, total_min_base_cas_diff, total_min_base_cass_diff, total_extra_income,
      total_extra_withholding, total_retinut, total_leave_employer, total_leave_fund,
      total_leave_cas, total_leave_cass, total_leave_tax;
  std::uint32_t working_days = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  PayrollRates rates;
};

// The month's inputs, read and checked.
struct MonthInputs {
  std::vector<db::Employee> employees;
  std::vector<db::MedicalLeave> leaves;
  std::vector<db::EmployeeAmountRow> extra_income;
  std::vector<db::EmployeeAmountRow> sporuri;
  std::vector<db::RetinereRow> retineri;
  std::vector<db::TimesheetRow> timesheets;
  // The month's figures when already looked up (a typed month's come from the file);
  // otherwise the built-in table's.
  std::optional<PayrollRates> rates;
};

// Reads the month's inputs in one read transaction.
MonthInputs read_payroll_month(db::Pool& pool, const std::string& company_id, std::int32_t year,
                               std::uint32_t month);

// The month from inputs already read; the employees outside the month are left out.
PayrollMonth compute_payroll_month(const MonthInputs& inputs, std::int32_t year,
                                   std::uint32_t month);

// read_payroll_month, then compute_payroll_month.
PayrollMonth compute_payroll_month(db::Pool& pool, const std::string& company_id, std::int32_t year,
                                   std::uint32_t month);

}  // namespace tovanel::domain
