#include "commands/payroll/expense_reports.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/gl/posting.hpp"
#include "db/payroll/config.hpp"
#include "db/payroll/employees.hpp"
#include "db/payroll/expense_reports.hpp"
#include "db/payroll/extra_income.hpp"
#include "db/payroll/treasury_advances.hpp"
#include "db/period_locks.hpp"
#include "domain/payroll/amount_input.hpp"
#include "domain/payroll/diurna.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::domain {
TOVANEL_JSON_RECORD(DiurnaCalc, diurna_acordata, diurna_neimpozabila, diurna_impozabila, limit_a_zi,
                    limit_b_zi, cap_zi, working_days_used)
}  // namespace tovanel::domain

namespace tovanel::db {
TOVANEL_JSON_RECORD(ExpenseReport, id, company_id, advance_id, employee_id, delegation_from,
                    delegation_to, destination, days, diurna_acordata, diurna_neimpozabila,
                    diurna_impozabila, salariu_baza, diurna_interna, diurna_breakdown_json,
                    report_date, status, notes, created_at, updated_at)
TOVANEL_JSON_RECORD(ExpenseLine, id, report_id, category, description, amount, vat_amount,
                    account_code)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kDaysMismatch =
    "Numărul de zile ({}) nu corespunde intervalului delegației {} – {} ({} zile "
    "calendaristice). Corectați zilele sau datele delegației.";
constexpr std::string_view kBadDelegationDate =
    "Datele delegației trebuie să fie reale, în formatul AAAA-LL-ZZ.";
constexpr std::string_view kDelegationOrder =
    "Sfârșitul delegației nu poate fi înaintea începutului ei.";
constexpr std::string_view kDeconturiExpenseReportsNotCompanyEmployee =
    "Angajatul selectat nu aparține companiei.";
constexpr std::string_view kBadLineAmount = "line amount must be a valid decimal";
constexpr std::string_view kOnlyDraftDeleted = "Only draft reports can be deleted";
constexpr std::string_view kDeconturiExpenseReportsChangedMeanwhile =
    "Decontul a fost modificat între timp. Reîncărcați lista și reîncercați.";
constexpr std::string_view kBadApproveDate =
    "Data notei contabile este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kDeconturiExpenseReportsBadMonth = "Luna trebuie să fie între 1 și 12.";
constexpr std::string_view kGrantedLabel = "Diurna acordată";
constexpr std::string_view kSalaryLabel = "Salariul de bază";
constexpr std::string_view kInternalLabel = "Diurna internă";
constexpr std::string_view kDeconturiExpenseReportsNoteText = "Decont cheltuieli {}";

constexpr std::string_view kDeconturiExpenseReportsSourceType = "EXPENSE_REPORT";
constexpr std::string_view kDeconturiExpenseReportsJournalType = "DECONT";
constexpr std::string_view kExpenseAccount = "625";
constexpr std::string_view kVatAccount = "4426";
constexpr std::string_view kDeconturiExpenseReportsAdvanceAccount = "542";
constexpr std::string_view kCashAccount = "5311";
constexpr std::string_view kPerDiemCategory = "diurna";

struct ExpenseLineInput {
  std::string category;
  std::optional<std::string> description;
  std::string amount;
  std::optional<std::string> vat_amount;
  std::optional<std::string> account_code;
};
TOVANEL_JSON_RECORD(ExpenseLineInput, category, description, amount, vat_amount, account_code)

struct CreateReportInput {
  std::string company_id;
  std::optional<std::string> advance_id;
  std::optional<std::string> employee_id;
  std::optional<std::string> delegation_from;
  std::optional<std::string> delegation_to;
  std::optional<std::string> destination;
  std::optional<std::int64_t> days;
  std::optional<std::string> diurna_acordata;
  std::optional<std::string> salariu_baza;
  std::string report_date;
  std::optional<std::string> notes;
  std::vector<ExpenseLineInput> lines;
  std::optional<std::string> diurna_interna;
};
TOVANEL_JSON_RECORD(CreateReportInput, company_id, advance_id, employee_id, delegation_from,
                    delegation_to, destination, days, diurna_acordata, salariu_baza, report_date,
                    notes, lines, diurna_interna)

struct CreateReportArgs {
  CreateReportInput input;
};
TOVANEL_JSON_RECORD(CreateReportArgs, input)

struct ReportKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(ReportKeyArgs, id, company_id)

struct DeconturiExpenseReportsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(DeconturiExpenseReportsCompanyArgs, company_id)

struct ApproveArgs {
  std::string id;
  std::string company_id;
  std::string approve_date;
};
TOVANEL_JSON_RECORD(ApproveArgs, id, company_id, approve_date)

struct ComputeDiurnaArgs {
  std::string company_id;
  std::string diurna_acordata;
  std::uint32_t zile_delegare = 0;
  std::string salariu_brut;
  std::int32_t year = 0;
  std::uint32_t month = 0;
};
TOVANEL_JSON_RECORD(ComputeDiurnaArgs, company_id, diurna_acordata, zile_delegare, salariu_brut,
                    year, month)

struct ExpenseReportDetail {
  db::ExpenseReport report;
  std::vector<db::ExpenseLine> lines;
  std::optional<domain::DiurnaCalc> diurna_calc;
};
TOVANEL_JSON_RECORD(ExpenseReportDetail, report, lines, diurna_calc)

Decimal deconturi_expense_reports_r2(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero);
}
std::string deconturi_expense_reports_text2(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

// Stored amounts were checked when written; older rows may hold anything and count as 0.
Decimal deconturi_expense_reports_stored_amount(const std::optional<std::string>& text) {
  if (!text) return Decimal();
  return deconturi_expense_reports_r2(Decimal::parse(*text).value_or(Decimal()));
}

std::string default_account(std::string_view category) {
  if (category == "diurna" || category == "cazare") return "625";
  if (category == "transport") return "624";
  if (category == "combustibil") return "6022";
  return "628";
}

void check_company_employee(const AppState& state, const std::string& employee_id,
                            const std::string& company_id) {
  try {
    db::get_employee(state.pool(), employee_id, company_id);
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::NotFound) throw;
    throw AppError::validation(std::string(kDeconturiExpenseReportsNotCompanyEmployee));
  }
}

// The delegation month of the one-month computation; the dates were checked as real.
std::pair<std::int32_t, std::uint32_t> deconturi_expense_reports_month_of(const std::string& date) {
  const auto ymd = util::parse_iso_date(date);
  if (!ymd) return {2026, 1};
  return {static_cast<int>(ymd->year()), static_cast<unsigned>(ymd->month())};
}

ExpenseReportDetail load_expense_report_detail(const AppState& state, const std::string& company_id,
                                               const std::string& id) {
  ExpenseReportDetail detail;
  {
    auto conn = state.pool().acquire();
    detail.report = db::fetch_expense_report(*conn, company_id, id);
    detail.lines = db::list_expense_lines(*conn, id);
  }
  const db::ExpenseReport& r = detail.report;
  if (r.delegation_from && r.diurna_acordata && r.salariu_baza && r.days) {
    const auto ceiling = db::get_diurna_ceiling(state.pool(), company_id);
    const auto [year, month] = deconturi_expense_reports_month_of(*r.delegation_from);
    domain::DiurnaCalc calc = domain::calc_diurna_month(
        deconturi_expense_reports_stored_amount(r.diurna_acordata),
        static_cast<std::uint32_t>(std::max<std::int64_t>(*r.days, 0)),
        deconturi_expense_reports_stored_amount(r.salariu_baza), year, month,
        deconturi_expense_reports_stored_amount(r.diurna_interna.value_or("23.00")), ceiling);
    if (r.diurna_neimpozabila) calc.diurna_neimpozabila = *r.diurna_neimpozabila;
    if (r.diurna_impozabila) calc.diurna_impozabila = *r.diurna_impozabila;
    detail.diurna_calc = std::move(calc);
  }
  return detail;
}

domain::DiurnaCalc compute_diurna(const AppState& state, const ComputeDiurnaArgs& args) {
  if (args.month < 1 || args.month > 12)
    throw AppError::validation(std::string(kDeconturiExpenseReportsBadMonth));
  const Decimal granted = domain::parse_salary_amount(kGrantedLabel, args.diurna_acordata);
  const Decimal salary = domain::parse_salary_amount(kSalaryLabel, args.salariu_brut);
  const db::PayrollConfig config = db::get_payroll_config(state.pool(), args.company_id);
  const Decimal internal = domain::parse_salary_amount(kInternalLabel, config.diurna_interna);
  // The same ceiling as the report will use, so the preview matches what is stored.
  const auto ceiling = db::get_diurna_ceiling(state.pool(), args.company_id);
  return domain::calc_diurna_month(granted, args.zile_delegare, salary, args.year, args.month,
                                   internal, ceiling);
}

// Fills the four per-diem columns of a report about to be stored.
void fill_per_diem(db::ExpenseReport& r, const std::string& internal_text,
                   const std::optional<std::string>& ceiling) {
  if (!r.days || *r.days < 1 || !r.diurna_acordata || !r.salariu_baza || !r.delegation_from) {
    return;
  }
  const Decimal granted =
      deconturi_expense_reports_r2(domain::parse_salary_amount(kGrantedLabel, *r.diurna_acordata));
  const Decimal salary = domain::parse_salary_amount(kSalaryLabel, *r.salariu_baza);
  const Decimal internal = domain::parse_salary_amount(kInternalLabel, internal_text);
  r.diurna_interna = internal_text;
  if (r.delegation_to) {
    const Decimal daily = deconturi_expense_reports_r2(granted / Decimal(*r.days));
    auto split = domain::settle_diurna_residue(
        domain::split_diurna_by_month(*r.delegation_from, *r.delegation_to, daily, salary, internal,
                                      ceiling),
        granted);
    if (!split.empty()) {
      Decimal nontax;
      Decimal excess;
      std::vector<domain::DiurnaBreakdownSegment> segments;
      for (const auto& s : split) {
        nontax += s.nontax;
        excess += s.excess;
        segments.push_back({s.period, deconturi_expense_reports_text2(s.nontax),
                            deconturi_expense_reports_text2(s.excess)});
      }
      r.diurna_neimpozabila = deconturi_expense_reports_text2(nontax);
      r.diurna_impozabila = deconturi_expense_reports_text2(excess);
      r.diurna_breakdown_json = domain::write_diurna_breakdown_json(segments);
      return;
    }
  }
  const auto [year, month] = deconturi_expense_reports_month_of(*r.delegation_from);
  const domain::DiurnaCalc calc = domain::calc_diurna_month(
      granted, static_cast<std::uint32_t>(*r.days), salary, year, month, internal, ceiling);
  r.diurna_neimpozabila = calc.diurna_neimpozabila;
  r.diurna_impozabila = calc.diurna_impozabila;
}

void check_delegation(const CreateReportInput& in) {
  for (const auto* date : {&in.delegation_from, &in.delegation_to}) {
    if (*date && !util::parse_iso_date(**date)) {
      throw AppError::validation(std::string(kBadDelegationDate));
    }
  }
  if (in.delegation_from && in.delegation_to && *in.delegation_to < *in.delegation_from) {
    throw AppError::validation(std::string(kDelegationOrder));
  }
  if (in.delegation_from && in.delegation_to && in.days && *in.days > 0) {
    const auto count = domain::count_delegation_days(*in.delegation_from, *in.delegation_to);
    if (count && *count != *in.days) {
      throw AppError::validation(fmt::format(fmt::runtime(kDaysMismatch), *in.days,
                                             *in.delegation_from, *in.delegation_to, *count));
    }
  }
}

ExpenseReportDetail create_expense_report(const AppState& state, const CreateReportArgs& args) {
  const CreateReportInput& in = args.input;
  const std::string internal =
      in.diurna_interna ? *in.diurna_interna
                        : db::get_payroll_config(state.pool(), in.company_id).diurna_interna;
  const auto ceiling = db::get_diurna_ceiling(state.pool(), in.company_id);
  check_delegation(in);
  // The approval feeds this employee's payroll, so it must be one of the company's.
  if (in.employee_id) check_company_employee(state, *in.employee_id, in.company_id);

  db::ExpenseReport r;
  r.id = util::uuid_v7();
  r.company_id = in.company_id;
  r.advance_id = in.advance_id;
  r.employee_id = in.employee_id;
  r.delegation_from = in.delegation_from;
  r.delegation_to = in.delegation_to;
  r.destination = in.destination;
  r.days = in.days;
  r.diurna_acordata = in.diurna_acordata;
  r.salariu_baza = in.salariu_baza;
  r.report_date = in.report_date;
  r.notes = in.notes;
  r.created_at = r.updated_at = util::unix_seconds_now();
  fill_per_diem(r, internal, ceiling);

  std::vector<db::ExpenseLine> lines;
  for (const ExpenseLineInput& l : in.lines) {
    if (!Decimal::parse(util::trim(l.amount))) {
      throw AppError::validation(std::string(kBadLineAmount));
    }
    lines.push_back({util::uuid_v7(), r.id, l.category, l.description, l.amount, l.vat_amount,
                     l.account_code.value_or(default_account(l.category))});
  }
  {
    auto conn = state.pool().acquire();
    db::Transaction tx(*conn);
    db::insert_expense_report(*conn, r);
    for (const auto& l : lines) db::insert_expense_line(*conn, l);
    tx.commit();
  }
  return load_expense_report_detail(state, r.company_id, r.id);
}

ExpenseReportDetail get_expense_report(const AppState& state, const ReportKeyArgs& args) {
  return load_expense_report_detail(state, args.company_id, args.id);
}

std::vector<db::ExpenseReport> list_expense_reports(
    const AppState& state, const DeconturiExpenseReportsCompanyArgs& args) {
  auto conn = state.pool().acquire();
  return db::list_expense_reports(*conn, args.company_id);
}

void delete_expense_report(const AppState& state, const ReportKeyArgs& args) {
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  const db::ExpenseReport r = db::fetch_expense_report(*conn, args.company_id, args.id);
  if (r.status != "draft") throw AppError::validation(std::string(kOnlyDraftDeleted));
  db::delete_gl_note(*conn, r.company_id, kDeconturiExpenseReportsSourceType, r.id);
  if (!db::delete_draft_expense_report(*conn, r.company_id, r.id)) {
    throw AppError::validation(std::string(kDeconturiExpenseReportsChangedMeanwhile));
  }
  tx.commit();
}

struct Posting {
  std::vector<db::GlNoteLine> lines;
  Decimal total;
};

// A company outside VAT deducts none: the VAT it paid is part of what the expense cost.
Posting expense_debits(const ExpenseReportDetail& d, bool vat_payer) {
  Posting p;
  auto debit = [&](std::string account, const Decimal& amount) {
    if (!(amount > Decimal())) return;
    p.lines.push_back({std::move(account), amount, Decimal()});
    p.total += amount;
  };
  debit(std::string(kExpenseAccount),
        deconturi_expense_reports_stored_amount(d.report.diurna_neimpozabila) +
            deconturi_expense_reports_stored_amount(d.report.diurna_impozabila));
  for (const auto& l : d.lines) {
    if (l.category == kPerDiemCategory) continue;
    const Decimal amount = deconturi_expense_reports_stored_amount(util::trim(l.amount));
    const Decimal vat = l.vat_amount
                            ? deconturi_expense_reports_stored_amount(util::trim(*l.vat_amount))
                            : Decimal();
    if (vat_payer) {
      debit(l.account_code, amount);
      debit(std::string(kVatAccount), vat);
    } else {
      debit(l.account_code, amount + vat);
    }
  }
  return p;
}

void feed_payroll(db::Connection& conn, const db::ExpenseReport& r,
                  const std::string& approve_date) {
  if (!r.employee_id || !(deconturi_expense_reports_stored_amount(r.diurna_impozabila) > Decimal()))
    return;
  std::vector<std::pair<std::string, Decimal>> rows;
  if (r.diurna_breakdown_json) {
    try {
      for (const auto& s : domain::read_diurna_breakdown_json(*r.diurna_breakdown_json)) {
        rows.emplace_back(s.period, deconturi_expense_reports_stored_amount(s.excess));
      }
    } catch (const AppError& e) {
      if (e.kind() != ErrorKind::Json) throw;
      rows.clear();
    }
  }
  if (rows.empty())
    rows.emplace_back(approve_date.substr(0, 7),
                      deconturi_expense_reports_stored_amount(r.diurna_impozabila));
  for (const auto& [period, excess] : rows) {
    if (!(excess > Decimal())) continue;
    const bool locked = db::check_period_lock(conn, r.company_id, period, db::Booking::kPayroll);
    db::upsert_payroll_extra_income(
        conn, r.company_id, *r.employee_id, period, r.id,
        locked ? db::kExtraIncomeNeedsRectificativa : db::kExtraIncomeOpen, excess);
  }
}

ExpenseReportDetail approve_expense_report(const AppState& state, const ApproveArgs& args) {
  const ExpenseReportDetail before = load_expense_report_detail(state, args.company_id, args.id);
  if (before.report.status != "draft") return before;
  // The date names the payroll month even when there is no note to post.
  if (!util::parse_iso_date(args.approve_date)) {
    throw AppError::validation(std::string(kBadApproveDate));
  }
  Posting p = expense_debits(before, db::fetch_company(state.pool(), args.company_id).vat_payer);
  const Decimal total = p.total;
  {
    auto conn = state.pool().acquire();
    db::Transaction tx(*conn);
    // Only an advance still granted is settled, so two reports never both credit 542 with it.
    std::optional<db::TreasuryAdvance> advance;
    if (before.report.advance_id) {
      try {
        advance = db::fetch_treasury_advance(*conn, args.company_id, *before.report.advance_id);
      } catch (const AppError& e) {
        if (e.kind() != ErrorKind::NotFound) throw;
      }
      if (advance && advance->status != "granted") advance.reset();
    }
    const Decimal a =
        advance ? deconturi_expense_reports_stored_amount(advance->amount) : Decimal();
    const std::string advance_acc(kDeconturiExpenseReportsAdvanceAccount);
    const std::string cash_acc(kCashAccount);
    if (a > Decimal()) {
      const Decimal m = total < a ? total : a;
      if (m > Decimal()) p.lines.push_back({advance_acc, Decimal(), m});
      const Decimal d = total - a;
      if (d > Decimal()) {
        p.lines.push_back({cash_acc, Decimal(), d});
      } else if (d < Decimal()) {
        // The unspent part comes back to the cash desk; all of it when nothing was spent.
        p.lines.push_back({cash_acc, -d, Decimal()});
        p.lines.push_back({advance_acc, Decimal(), -d});
      }
    } else if (total > Decimal()) {
      p.lines.push_back({cash_acc, Decimal(), total});
    }
    if (!p.lines.empty()) {
      const db::GlNote note{args.company_id,
                            "DEC-" + args.id.substr(0, 8),
                            std::string(kDeconturiExpenseReportsJournalType),
                            std::string(kDeconturiExpenseReportsSourceType),
                            args.id,
                            args.approve_date,
                            fmt::format(fmt::runtime(kDeconturiExpenseReportsNoteText),
                                        before.report.destination.value_or("")),
                            std::nullopt,
                            std::nullopt};
      db::post_gl_note(*conn, note, p.lines);
    }
    const std::int64_t now = util::unix_seconds_now();
    if (advance) {
      const char* status = total > Decimal() ? "settled" : "returned";
      if (!db::set_granted_advance_status(*conn, args.company_id, advance->id, status, now)) {
        throw AppError::validation(std::string(kDeconturiExpenseReportsChangedMeanwhile));
      }
    }
    if (!db::approve_draft_expense_report(*conn, args.company_id, args.id, now)) {
      throw AppError::validation(std::string(kDeconturiExpenseReportsChangedMeanwhile));
    }
    feed_payroll(*conn, before.report, args.approve_date);
    tx.commit();
  }
  return load_expense_report_detail(state, args.company_id, args.id);
}

}  // namespace

void register_expense_report_commands(CommandRegistry& registry) {
  registry.add("compute_diurna", compute_diurna);
  registry.add("create_expense_report", create_expense_report);
  registry.add("get_expense_report", get_expense_report);
  registry.add("list_expense_reports", list_expense_reports);
  registry.add("delete_expense_report", delete_expense_report);
  registry.add("approve_expense_report", approve_expense_report);
}

}  // namespace tovanel
