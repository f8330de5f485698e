// simulate_salary, simulate_salary_from_net and compute_payroll: salaries tried without
// touching any employee, month or row.

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "commands/payroll/payroll.hpp"
#include "domain/payroll/amount_input.hpp"
#include "domain/payroll/calculator.hpp"
#include "domain/payroll/rates.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel {
namespace {

using domain::PayrollRates;
using util::Decimal;
using util::Json;

constexpr std::string_view kSimulationGrossLabel = "Brut";
constexpr std::string_view kNetLabel = "Net";
constexpr std::string_view kSimulationOutOfRange =
    "Netul dorit depășește domeniul de calcul (max 1.000.000 lei brut).";
constexpr std::int64_t kSearchCeiling = 1'000'000;

struct SalarySimOpts {
  std::optional<std::uint32_t> dependents;
  std::optional<bool> beneficiar_suma_netaxabila;
  std::optional<std::uint32_t> month;
  std::optional<std::int32_t> year;
};
TOVANEL_JSON_RECORD(SalarySimOpts, dependents, beneficiar_suma_netaxabila, month, year)

// The options as an object or as an array of up to four values in field order.
struct SimOptsArg {
  SalarySimOpts opts;
};
void to_json(Json& j, const SimOptsArg& arg) { j = arg.opts; }
void from_json(const Json& j, SimOptsArg& arg) {
  if (!j.is_array()) {
    arg.opts = j.get<SalarySimOpts>();
    return;
  }
  static constexpr const char* kKeys[] = {"dependents", "beneficiarSumaNetaxabila", "month",
                                          "year"};
  if (j.size() > 4) throw util::JsonFieldError::bad_value("at most 4 values");
  Json object = Json::object();
  for (std::size_t i = 0; i < j.size(); ++i) object[kKeys[i]] = j[i];
  arg.opts = object.get<SalarySimOpts>();
}

// A calculator amount: a decimal string (an exponent allowed) or a JSON number.
struct LenientAmount {
  Decimal value;
};
void to_json(Json& j, const LenientAmount& a) { j = a.value.to_string(); }
void from_json(const Json& j, LenientAmount& a) {
  std::optional<Decimal> parsed;
  if (j.is_string()) {
    parsed = Decimal::parse_with_exponent(j.get_ref<const std::string&>());
  } else if (j.is_number()) {
    parsed = Decimal::parse_with_exponent(j.dump());
  }
  if (!parsed) throw util::JsonFieldError::bad_value("not a decimal amount");
  a.value = *parsed;
}

struct PayrollInputObject {
  LenientAmount gross;
  std::optional<LenientAmount> personal_deduction;
  std::optional<LenientAmount> non_taxable;
};
TOVANEL_JSON_RECORD(PayrollInputObject, gross, personal_deduction, non_taxable)

struct PayrollInputArg {
  domain::PayrollInput input;
};
void to_json(Json& j, const PayrollInputArg& arg) {
  j = PayrollInputObject{{arg.input.gross},
                         LenientAmount{arg.input.personal_deduction},
                         LenientAmount{arg.input.non_taxable}};
}
void from_json(const Json& j, PayrollInputArg& arg) {
  Json object = j;
  if (j.is_array()) {
    if (j.empty() || j.size() > 3) throw util::JsonFieldError::bad_value("1 to 3 amounts");
    static constexpr const char* kKeys[] = {"gross", "personalDeduction", "nonTaxable"};
    object = Json::object();
    for (std::size_t i = 0; i < j.size(); ++i) object[kKeys[i]] = j[i];
  }
  const auto in = object.get<PayrollInputObject>();
  arg.input.gross = in.gross.value;
  arg.input.personal_deduction = in.personal_deduction ? in.personal_deduction->value : Decimal();
  arg.input.non_taxable = in.non_taxable ? in.non_taxable->value : Decimal();
}

struct PayrollResultText {
  std::string gross, cas, cass, personal_deduction, taxable_base, income_tax, net, cam,
      total_employer_cost, non_taxable;
};
TOVANEL_JSON_RECORD(PayrollResultText, gross, cas, cass, personal_deduction, taxable_base,
                    income_tax, net, cam, total_employer_cost, non_taxable)

struct SalarySimResult {
  std::string gross, cas, cass, non_taxable, deducere_personala, impozit_base, impozit, net, cam,
      total_employer_cost, deducere_tabel, deducere_efectiva;
  bool carveout_applied = false;
  // Set when the period lies outside the rate table and nearby values were used.
  std::optional<std::string> warning;
};
TOVANEL_JSON_RECORD(SalarySimResult, gross, cas, cass, non_taxable, deducere_personala,
                    impozit_base, impozit, net, cam, total_employer_cost, deducere_tabel,
                    deducere_efectiva, carveout_applied, warning)

struct SimulateSalaryArgs {
  std::string gross_str;
  std::optional<SimOptsArg> opts;
};
TOVANEL_JSON_RECORD(SimulateSalaryArgs, gross_str, opts)

struct SimulateFromNetArgs {
  std::string target_net_str;
  std::optional<SimOptsArg> opts;
};
TOVANEL_JSON_RECORD(SimulateFromNetArgs, target_net_str, opts)

struct ComputePayrollArgs {
  PayrollInputArg input;
};
TOVANEL_JSON_RECORD(ComputePayrollArgs, input)

struct Resolved {
  std::uint32_t dependants = 0;
  bool beneficiary = false;
  PayrollRates rates;
  std::optional<std::string> warning;
};

// No options simulate June 2026; a year below 1 is 2026 and a month outside 1..12 is June.
Resolved resolve(const AppState& state, const std::optional<SimOptsArg>& arg) {
  const SalarySimOpts opts = arg ? arg->opts : SalarySimOpts{};
  const std::int32_t year = opts.year.value_or(0) >= 1 ? *opts.year : 2026;
  const std::uint32_t month = opts.month.value_or(0) >= 1 && *opts.month <= 12 ? *opts.month : 6;
  Resolved r;
  r.dependants = opts.dependents.value_or(0);
  r.beneficiary = opts.beneficiar_suma_netaxabila.value_or(false);
  // A month the table lacks is refused as the month's computation refuses it: another
  // month's figures would give a net pay the law of that month does not.
  r.rates = domain::require_payroll_rates(state.pool(), year, month);
  return r;
}

struct Simulated {
  domain::PayrollResult result;
  Decimal table;
  Decimal non_taxable;
};

Simulated simulate(const Decimal& gross, const Resolved& r) {
  Simulated s;
  s.non_taxable = domain::compute_carve_out(r.beneficiary, "N", gross, gross, r.rates);
  s.table = domain::compute_personal_deduction(gross, r.dependants, r.rates);
  const Decimal deduction = domain::cap_personal_deduction(s.table, gross, r.rates);
  s.result = domain::compute_net_from_gross({gross, deduction, s.non_taxable});
  return s;
}

SalarySimResult answer(const Simulated& s, const Resolved& r) {
  using domain::calculator_text;
  const auto& p = s.result;
  SalarySimResult out;
  out.gross = calculator_text(p.gross);
  out.cas = calculator_text(p.cas);
  out.cass = calculator_text(p.cass);
  out.non_taxable = calculator_text(p.non_taxable);
  out.deducere_personala = calculator_text(p.personal_deduction);
  out.impozit_base = calculator_text(p.taxable_base);
  out.impozit = calculator_text(p.income_tax);
  out.net = calculator_text(p.net);
  out.cam = calculator_text(p.cam);
  out.total_employer_cost = calculator_text(p.total_employer_cost);
  out.deducere_tabel = s.table.to_string();
  out.deducere_efectiva =
      p.personal_deduction.round_dp(2, util::RoundingMode::HalfAwayFromZero).to_string();
  out.carveout_applied = s.non_taxable > Decimal();
  out.warning = r.warning;
  return out;
}

// The net the simulation gives for a whole-lei gross; the search's probe.
Decimal net_of_whole_gross(std::int64_t gross, const Resolved& r) {
  return simulate(Decimal(gross), r).result.net;
}

SalarySimResult simulate_salary(const AppState& state, const SimulateSalaryArgs& args) {
  const Resolved r = resolve(state, args.opts);
  const Decimal gross = domain::parse_salary_amount(kSimulationGrossLabel, args.gross_str);
  return answer(simulate(gross, r), r);
}

// The smallest whole-lei gross whose net reaches the target where the net grows with the
// gross; where it does not (the non-taxable amount at exactly the minimum wage), the gross
// the bisection lands on.
SalarySimResult simulate_salary_from_net(const AppState& state, const SimulateFromNetArgs& args) {
  const Resolved r = resolve(state, args.opts);
  const Decimal target =
      domain::whole_lei(domain::parse_salary_amount(kNetLabel, args.target_net_str));
  if (target > net_of_whole_gross(kSearchCeiling, r)) {
    throw AppError::validation(std::string(kSimulationOutOfRange));
  }
  std::int64_t lo = 0;
  std::int64_t hi = kSearchCeiling;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (net_of_whole_gross(mid, r) < target) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return answer(simulate(Decimal(lo), r), r);
}

PayrollResultText compute_payroll(const ComputePayrollArgs& args) {
  using domain::calculator_text;
  const auto p = domain::compute_net_from_gross(args.input.input);
  return {calculator_text(p.gross),
          calculator_text(p.cas),
          calculator_text(p.cass),
          calculator_text(p.personal_deduction),
          calculator_text(p.taxable_base),
          calculator_text(p.income_tax),
          calculator_text(p.net),
          calculator_text(p.cam),
          calculator_text(p.total_employer_cost),
          calculator_text(p.non_taxable)};
}

}  // namespace

void register_payroll_simulation_commands(CommandRegistry& registry) {
  registry.add("simulate_salary", simulate_salary);
  registry.add("simulate_salary_from_net", simulate_salary_from_net);
  registry.add("compute_payroll", compute_payroll);
}

}  // namespace tovanel
