#include "domain/payroll/month.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "core/log.hpp"
#include "domain/payroll/calculator.hpp"
#include "domain/payroll/calendar.hpp"
#include "error/app_error.hpp"

namespace tovanel::domain {
namespace {

using util::RoundingMode;

constexpr std::string_view kMonthReadFailed =
    "Citirea {} a eșuat; salariile lunii {} nu au fost calculate.";
constexpr std::string_view kMonthBadAmount =
    "O sumă din {} (angajatul {}) nu este un număr: „{}”; corectați-o înainte de calculul "
    "salariilor.";
constexpr std::string_view kBadSalary =
    "Salariul brut „{}” al angajatului {} nu este un număr; corectați fișa angajatului.";

// Each source of the month: how a failed read and an unreadable amount name it.
struct Source {
  std::string_view read;
  std::string_view rows;
};
constexpr Source kSrcEmployees{"angajaților", "fișa angajatului"};
constexpr Source kSrcLeaves{"concediilor medicale", "concediile medicale"};
constexpr Source kSrcExtra{"veniturilor din diurne impozabile", "veniturile din diurne impozabile"};
constexpr Source kSrcSporuri{"sporurilor", "sporuri"};
constexpr Source kSrcRetineri{"reținerilor", "rețineri"};
constexpr Source kSrcTimesheets{"pontajelor", "pontaje"};

Decimal month_not_negative(const Decimal& v) { return v.is_negative() ? Decimal() : v; }

// A stored amount; a text that is no number would silently become 0, so it is refused.
Decimal month_stored_amount(const std::string& text, const Source& source,
                            const std::string& employee) {
  if (auto v = Decimal::parse(text)) return *v;
  throw AppError::validation(
      fmt::format(fmt::runtime(kMonthBadAmount), source.rows, employee, text));
}

template <class Read>
auto read_source(const Source& source, const std::string& period, Read read) {
  try {
    return read();
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Database) throw;
    log::error(log::kTargetLib, "payroll month read failed",
               {{"source", std::string(source.read)}, {"detail", e.text()}});
    throw AppError::other(fmt::format(fmt::runtime(kMonthReadFailed), source.read, period));
  }
}

bool month_in_cass_base(const std::string& code) {
  return code == "01" || code == "07" || code == "10";
}
bool taxable_code(const std::string& code) {
  return !(code == "08" || code == "09" || code == "15" || code == "91" || code == "92");
}

bool is_exempt(const db::Employee& e) {
  const auto& x = e.exceptie_cas_min;
  return e.pensionar || x == "elev_student" || x == "dizabilitate" || x == "ucenic" ||
         x == "contracte_multiple";
}

struct Maps {
  std::unordered_map<std::string, std::vector<const db::MedicalLeave*>> leaves;
  std::unordered_map<std::string, Decimal> extra;
  std::unordered_map<std::string, Decimal> sporuri;
  std::unordered_map<std::string, std::vector<Deduction>> retineri;
  std::unordered_map<std::string, std::uint32_t> worked;
};

struct MonthContext {
  std::int32_t year;
  std::uint32_t month;
  std::uint32_t nzl;
  const PayrollRates& rates;
  const Maps& maps;
  // Working days up to and including each day of the month, counted once for the month.
  std::array<std::uint32_t, 32> through{};

  std::uint32_t working_days(std::uint32_t first, std::uint32_t last) const {
    if (last < first || first < 1) return 0;
    return through[std::min<std::uint32_t>(last, 31)] - through[first - 1];
  }
  std::uint32_t working_days(const std::string& start, const std::string& end) const {
    const auto range = employment_days(year, month, start, end);
    return range ? working_days(range->first, range->last) : 0;
  }
};

// Step X: the taxable per-diem excess on top of the salary's own contributions.
void add_extra_income(EmployeePayroll& p, const Decimal& extra, const Decimal& deduction,
                      const Decimal& salary_base, const Decimal& salary_cas,
                      const Decimal& salary_cass, const Decimal& salary_tax,
                      const Decimal& cam_base_before) {
  if (extra > Decimal()) {
    const Decimal base = salary_base + extra;
    p.cas_with_extra = whole_lei(base * kCasRate);
    p.cass_with_extra = whole_lei(base * kCassRate);
    p.taxable_base_with_extra =
        month_not_negative(base - p.cas_with_extra - p.cass_with_extra - deduction);
    p.tax_with_extra = whole_lei(p.taxable_base_with_extra * kIncomeTaxRate);
    p.extra_withholding = (p.cas_with_extra - salary_cas) + (p.cass_with_extra - salary_cass) +
                          (p.tax_with_extra - salary_tax);
    p.extra_income = extra;
    p.cam_base = cam_base_before + whole_lei(extra);
  } else {
    p.cas_with_extra = salary_cas;
    p.cass_with_extra = salary_cass;
    p.tax_with_extra = salary_tax;
    p.cam_base = cam_base_before;
  }
}

void apply_deductions(EmployeePayroll& p, const Maps& maps) {
  const auto it = maps.retineri.find(p.employee.id);
  if (it == maps.retineri.end()) {
    p.net_employee = p.net;
    return;
  }
  auto r = apply_retineri_caps(p.net, it->second);
  p.retineri_applied = std::move(r.applied);
  p.total_retinut = r.total_withheld;
  p.net_employee = r.net_after;
  p.retineri_capped = r.capped;
}

EmployeePayroll compute_employee(const db::Employee& e, const DayRange& window_range,
                                 const MonthContext& m) {
  EmployeePayroll p;
  p.employee = e;
  const auto found_spor = m.maps.sporuri.find(e.id);
  p.spor = found_spor == m.maps.sporuri.end() ? Decimal() : found_spor->second;
  p.base_salary = Decimal::parse(e.gross_salary).value();  // checked when read
  p.gross_with_spor = p.base_salary + p.spor;
  const auto found_extra = m.maps.extra.find(e.id);
  const Decimal extra = found_extra == m.maps.extra.end() ? Decimal() : found_extra->second;
  const Decimal month_total = p.gross_with_spor + extra;
  p.child_deduction = month_not_negative(Decimal::parse(e.deducere_suplimentara_copii).value());
  p.carve_out = compute_carve_out(e.beneficiar_suma_netaxabila, e.tip_contract, p.base_salary,
                                  month_total, m.rates);
  // The basic deduction follows the month's own gross: a bonus or a part month changes it.
  const auto deduction_of = [&](const Decimal& gross) {
    const Decimal table =
        e.persoane_intretinere
            ? compute_personal_deduction(gross, static_cast<std::uint32_t>(*e.persoane_intretinere),
                                         m.rates)
            : Decimal();
    return total_personal_deduction(table, p.child_deduction, gross, m.rates);
  };
  const Decimal contract_deduction = deduction_of(month_total);
  const std::uint32_t window = m.working_days(window_range.first, window_range.last);
  const auto found_worked = m.maps.worked.find(e.id);
  const bool has_timesheet = found_worked != m.maps.worked.end();
  const bool exempt = is_exempt(e);

  const auto found_leaves = m.maps.leaves.find(e.id);
  if (found_leaves == m.maps.leaves.end()) {
    const std::uint32_t days = has_timesheet ? found_worked->second : window;
    p.calc_gross =
        days < m.nzl ? p.gross_with_spor * Decimal(days) / Decimal(m.nzl) : p.gross_with_spor;
    const Decimal deduction = contract_deduction;
    const PayrollResult r = compute_net_from_gross({p.calc_gross, deduction, p.carve_out});
    p.gross = r.gross;
    p.cas = r.cas;
    p.cass = r.cass;
    p.income_tax = r.income_tax;
    p.net = r.net;
    p.cam = r.cam;
    p.taxable_base = r.taxable_base;
    p.taxable_base_rounded = r.taxable_base;
    p.personal_deduction = r.personal_deduction;
    p.minimum_base_days = p.window_days =
        has_timesheet ? std::min(found_worked->second, m.nzl) : window;
    p.part_time_minimum = compute_part_time_min_contributions(p.gross, e.tip_contract, exempt,
                                                              m.rates, p.minimum_base_days, m.nzl);
    p.cam_base_gross = month_not_negative(p.gross - p.carve_out);
    p.cas_base = p.cass_base =
        p.part_time_minimum ? p.part_time_minimum->minimum_base : p.cam_base_gross;
    p.cam_base_salary = whole_lei(month_not_negative(p.calc_gross - p.carve_out));
    add_extra_income(p, extra, deduction, p.cam_base_gross, p.cas, p.cass, p.income_tax,
                     p.cam_base_salary);
    apply_deductions(p, m.maps);
    return p;
  }

  p.has_medical_leave = true;
  p.window_days = window;
  std::vector<LeaveSlice> slices;
  std::uint32_t leave_days = 0;
  for (const db::MedicalLeave* c : found_leaves->second) {
    p.medical_leaves.push_back(*c);
    LeaveSlice s;
    s.in_cass_base = month_in_cass_base(c->cod_indemnizatie);
    s.taxable = taxable_code(c->cod_indemnizatie);
    std::string start = c->data_inceput;
    if (e.employment_date && !e.employment_date->empty() && *e.employment_date > start) {
      start = *e.employment_date;
    }
    std::string end = c->data_sfarsit;
    if (e.contract_end_date && !e.contract_end_date->empty() && *e.contract_end_date < end) {
      end = *e.contract_end_date;
    }
    s.employer_amount = whole_lei(Decimal::parse(c->suma_angajator).value());
    s.fund_amount = whole_lei(Decimal::parse(c->suma_fnuass).value());
    s.working_days = m.working_days(start, end);
    leave_days += s.working_days;
    slices.push_back(s);
  }
  const std::uint32_t available = window > leave_days ? window - leave_days : 0;
  if (window < m.nzl) slices.push_back({{}, {}, m.nzl - window, false, false});
  if (has_timesheet) {
    const std::uint32_t w = std::min(found_worked->second, m.nzl);
    if (available > w) slices.push_back({{}, {}, available - w, false, false});
  }
  p.calc_gross = p.gross_with_spor;
  // With leave the month's gross is the salary of the days worked and the taxable
  // indemnities, not the contract's.
  Decimal month_gross =
      compute_month_pay_with_leave(slices, p.gross_with_spor, Decimal(), p.carve_out, m.nzl)
          .salary_gross +
      extra;
  for (const auto& s : slices)
    if (s.taxable) month_gross += month_not_negative(s.employer_amount + s.fund_amount);
  const Decimal deduction = deduction_of(month_gross);
  const LeaveMonthPay pay =
      compute_month_pay_with_leave(slices, p.gross_with_spor, deduction, p.carve_out, m.nzl);
  LeaveBreakdown& l = p.leave;
  l.salary_gross = pay.salary_gross;
  l.salary_contribution_base = pay.salary_contribution_base;
  l.indemnity_employer = pay.indemnity_employer;
  l.indemnity_fund = pay.indemnity_fund;
  l.indemnity_total = pay.indemnity_total;
  l.total_cas = pay.total_cas;
  l.total_cass = pay.total_cass;
  l.cam = pay.cam;
  l.total_income_tax = pay.total_income_tax;
  l.total_taxable_base = pay.total_taxable_base;
  l.total_net = pay.total_net;
  p.personal_deduction = pay.deduction_applied;
  p.minimum_base_days = p.paid_days = pay.paid_days;
  const PayrollResult r = compute_net_from_gross({pay.salary_gross, deduction, p.carve_out});
  l.salary_cas = r.cas;
  l.salary_cass = r.cass;
  l.indemnity_income_tax = month_not_negative(pay.total_income_tax - r.income_tax);
  l.salary_income_tax = pay.total_income_tax - l.indemnity_income_tax;
  l.indemnity_taxable_base = month_not_negative(pay.total_taxable_base - r.taxable_base);
  p.gross = pay.salary_gross;
  p.cas = l.salary_cas;
  p.cass = l.salary_cass;
  p.income_tax = l.salary_income_tax;
  p.net = pay.total_net;
  p.cam = pay.cam;
  p.taxable_base = pay.total_taxable_base;
  p.cas_base = p.cass_base = p.cam_base_gross = whole_lei(pay.salary_contribution_base);
  p.taxable_base_rounded = whole_lei(pay.total_taxable_base);
  add_extra_income(p, extra, deduction, pay.salary_contribution_base, l.salary_cas, l.salary_cass,
                   l.salary_income_tax, whole_lei(pay.salary_contribution_base));
  p.cam_base_salary = p.cam_base;
  if (auto min = compute_part_time_min_contributions(pay.salary_contribution_base + p.extra_income,
                                                     e.tip_contract, exempt, m.rates, pay.paid_days,
                                                     m.nzl)) {
    // With leave the employer tops up only what the indemnities and the extra leave uncovered.
    const Decimal cas_so_far = pay.total_cas + (p.cas_with_extra - l.salary_cas);
    const Decimal cass_so_far = pay.total_cass + (p.cass_with_extra - l.salary_cass);
    min->cas_difference = month_not_negative(whole_lei(min->minimum_base * kCasRate) - cas_so_far);
    min->cass_difference =
        month_not_negative(whole_lei(min->minimum_base * kCassRate) - cass_so_far);
    p.part_time_minimum = min;
  }
  apply_deductions(p, m.maps);
  return p;
}

}  // namespace

LeaveMonthPay compute_month_pay_with_leave(const std::vector<LeaveSlice>& slices,
                                           const Decimal& gross, const Decimal& deduction,
                                           const Decimal& carve_out, std::uint32_t nzl_in) {
  LeaveMonthPay p;
  std::uint32_t leave_days = 0;
  for (const auto& s : slices) leave_days += s.working_days;
  const std::uint32_t nzl = nzl_in == 0 ? 1 : nzl_in;
  p.paid_days = leave_days >= nzl ? 0 : nzl - leave_days;
  p.salary_gross = whole_lei(month_not_negative(gross) * Decimal(p.paid_days) / Decimal(nzl));
  p.salary_contribution_base =
      p.salary_gross - std::min(p.salary_gross, month_not_negative(carve_out));
  Decimal cass_addition, taxable_addition;
  for (const auto& s : slices) {
    p.indemnity_employer += month_not_negative(s.employer_amount);
    p.indemnity_fund += month_not_negative(s.fund_amount);
    const Decimal sum = month_not_negative(s.employer_amount + s.fund_amount);
    if (s.in_cass_base) cass_addition += sum;
    if (s.taxable) taxable_addition += sum;
  }
  p.indemnity_total = p.indemnity_employer + p.indemnity_fund;
  p.total_cas = whole_lei((p.salary_contribution_base + p.indemnity_total) * kCasRate);
  p.total_cass = whole_lei((p.salary_contribution_base + cass_addition) * kCassRate);
  p.cam = whole_lei(p.salary_contribution_base * kCamRate);
  p.deduction_applied =
      std::min(month_not_negative(deduction),
               month_not_negative(p.salary_gross + taxable_addition - p.total_cas - p.total_cass));
  p.total_taxable_base = month_not_negative(p.salary_contribution_base + taxable_addition -
                                            p.total_cas - p.total_cass - p.deduction_applied);
  p.total_income_tax = whole_lei(p.total_taxable_base * kIncomeTaxRate);
  p.total_net =
      p.salary_gross + p.indemnity_total - p.total_cas - p.total_cass - p.total_income_tax;
  return p;
}

std::optional<PartTimeMinimum> compute_part_time_min_contributions(
    const Decimal& gross, const std::string& tip_contract, bool exempt, const PayrollRates& rates,
    std::uint32_t contract_days, std::uint32_t nzl) {
  if (exempt || tip_contract == "N") return std::nullopt;
  if (!(gross > Decimal())) return std::nullopt;
  Decimal minimum = rates.min_wage - rates.carve_out;
  if (contract_days < nzl) minimum = whole_lei(minimum * Decimal(contract_days) / Decimal(nzl));
  if (!(gross < minimum)) return std::nullopt;
  return PartTimeMinimum{minimum, whole_lei(minimum * kCasRate) - whole_lei(gross * kCasRate),
                         whole_lei(minimum * kCassRate) - whole_lei(gross * kCassRate)};
}

RetineriCapResult apply_retineri_caps(const Decimal& net, const std::vector<Deduction>& list) {
  const Decimal base = month_not_negative(net);
  const Decimal third = (base / 3).round_dp(2, RoundingMode::HalfAwayFromZero);
  const Decimal half = (base / 2).round_dp(2, RoundingMode::HalfAwayFromZero);
  RetineriCapResult r;
  for (const auto& d : list) {
    const Decimal room = month_not_negative(half - r.total_withheld);
    const Decimal limit = d.kind == "pensie_alimentara" ? half : third;
    const Decimal withheld = std::min({d.amount, limit, room});
    if (withheld < d.amount) r.capped = true;
    if (!withheld.is_zero()) {
      r.total_withheld += withheld;
      r.applied.push_back({d.id, d.account, withheld});
    }
  }
  r.net_after = net - r.total_withheld;
  return r;
}

MonthInputs read_payroll_month(db::Pool& pool, const std::string& company_id, std::int32_t year,
                               std::uint32_t month) {
  const std::string period = month_key(year, month);
  auto conn = pool.acquire();
  MonthInputs in;
  // One read transaction: every source as of the same moment.
  db::Transaction tx(*conn, db::Transaction::Mode::Deferred);
  in.employees = read_source(kSrcEmployees, period,
                             [&] { return db::list_payroll_employees(*conn, company_id); });
  in.leaves = read_source(kSrcLeaves, period, [&] {
    return db::list_medical_leaves_for_period(*conn, company_id, period);
  });
  in.extra_income = read_source(kSrcExtra, period,
                                [&] { return db::month_extra_income(*conn, company_id, period); });
  in.sporuri = read_source(kSrcSporuri, period,
                           [&] { return db::month_sporuri(*conn, company_id, period); });
  in.retineri = read_source(kSrcRetineri, period,
                            [&] { return db::month_retineri(*conn, company_id, period); });
  in.timesheets = read_source(kSrcTimesheets, period,
                              [&] { return db::month_timesheets(*conn, company_id, period); });
  tx.commit();
  return in;
}

PayrollMonth compute_payroll_month(const MonthInputs& in, std::int32_t year, std::uint32_t month) {
  PayrollMonth out;
  out.rates = in.rates ? *in.rates : require_payroll_rates(year, month);
  out.year = year;
  out.month = month;
  out.working_days = count_working_days(year, month, 1, days_in_month(year, month));

  std::map<std::string, const db::Employee*> by_id;
  for (const auto& e : in.employees) by_id[e.id] = &e;
  const auto name_of = [&](const std::string& id) {
    const auto it = by_id.find(id);
    return it == by_id.end() ? id : it->second->full_name;
  };

  Maps maps;
  for (const auto& l : in.leaves) {
    month_stored_amount(l.suma_angajator, kSrcLeaves, name_of(l.employee_id));
    month_stored_amount(l.suma_fnuass, kSrcLeaves, name_of(l.employee_id));
    maps.leaves[l.employee_id].push_back(&l);
  }
  for (const auto& x : in.extra_income) {
    maps.extra[x.employee_id] += month_stored_amount(x.amount, kSrcExtra, name_of(x.employee_id));
  }
  for (const auto& s : in.sporuri) {
    maps.sporuri[s.employee_id] +=
        month_stored_amount(s.amount, kSrcSporuri, name_of(s.employee_id));
  }
  for (const auto& r : in.retineri) {
    maps.retineri[r.employee_id].push_back(
        {r.id, r.kind, r.account,
         month_stored_amount(r.amount, kSrcRetineri, name_of(r.employee_id))});
  }
  for (const auto& t : in.timesheets) {
    maps.worked[t.employee_id] =
        static_cast<std::uint32_t>(std::max<std::int64_t>(t.worked_days, 0));
  }

  out.employees.reserve(in.employees.size());
  MonthContext ctx{year, month, out.working_days, out.rates, maps};
  for (std::uint32_t d = 1; d <= 31; ++d) {
    ctx.through[d] = ctx.through[d - 1] + (is_working_day(year, month, d) ? 1 : 0);
  }
  for (const auto& e : in.employees) {
    if (!e.active) continue;
    // Hired after the month or gone before it: not in this month's payroll.
    const auto window = employment_days(year, month, e.employment_date, e.contract_end_date);
    if (!window) continue;
    if (!Decimal::parse(e.gross_salary)) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kBadSalary), e.gross_salary, e.full_name));
    }
    month_stored_amount(e.deducere_suplimentara_copii, kSrcEmployees, e.full_name);
    EmployeePayroll p = compute_employee(e, *window, ctx);
    out.total_gross_salary += p.has_medical_leave ? p.leave.salary_gross : p.gross;
    out.total_cas += p.cas_with_extra;
    out.total_cass += p.cass_with_extra;
    out.total_income_tax += p.tax_with_extra;
    out.total_net += p.net;
    out.total_cam_base += p.cam_base;
    if (p.part_time_minimum) {
      out.total_min_base_cas_diff += p.part_time_minimum->cas_difference;
      out.total_min_base_cass_diff += p.part_time_minimum->cass_difference;
    }
    out.total_extra_income += p.extra_income;
    out.total_extra_withholding += p.extra_withholding;
    out.total_retinut += p.total_retinut;
    if (p.has_medical_leave) {
      out.total_leave_employer += p.leave.indemnity_employer;
      out.total_leave_fund += p.leave.indemnity_fund;
      out.total_leave_cas += p.leave.total_cas - p.leave.salary_cas;
      out.total_leave_cass += p.leave.total_cass - p.leave.salary_cass;
      out.total_leave_tax += p.leave.indemnity_income_tax;
    }
    for (const auto& a : p.retineri_applied) out.retineri_postings.push_back({a.account, a.amount});
    out.employees.push_back(std::move(p));
  }
  out.total_cam = whole_lei(out.total_cam_base * kCamRate);
  return out;
}

PayrollMonth compute_payroll_month(db::Pool& pool, const std::string& company_id, std::int32_t year,
                                   std::uint32_t month) {
  PayrollRates rates = require_payroll_rates(pool, year, month);
  MonthInputs in = read_payroll_month(pool, company_id, year, month);
  in.rates = std::move(rates);
  return compute_payroll_month(in, year, month);
}

}  // namespace tovanel::domain
