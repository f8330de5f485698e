// Medical-leave certificates: checked against the sick-leave rules, then stored for the
// payroll and the D112 of their reporting month.

#include "db/payroll/medical_leaves.hpp"

#include <chrono>

#include <fmt/format.h>

#include "commands/payroll/payroll.hpp"
#include "db/pool/pool.hpp"
#include "domain/payroll/period.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(MedicalLeave, id, company_id, employee_id, period_ym, serie, numar,
                    cod_indemnizatie, data_acordare, data_inceput, data_sfarsit, zile_angajator,
                    zile_fnuass, baza_calcul, zile_baza, suma_angajator, suma_fnuass, procent,
                    loc_prescriere, cod_boala, created_at)
}  // namespace tovanel::db

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kPayrollMedicalLeavesBadPeriod =
    "Luna de raportare trebuie să fie în format YYYY-MM.";
constexpr std::string_view kSerieNumar =
    "Seria și numărul certificatului medical sunt obligatorii.";
constexpr std::string_view kBadDates =
    "Datele de început și sfârșit ale concediului sunt obligatorii și trebuie să fie valide.";
constexpr std::string_view kEndBeforeStart =
    "Data de sfârșit nu poate fi înainte de data de început.";
constexpr std::string_view kOutsideMonth =
    "Perioada concediului trebuie să cuprindă cel puțin o zi din luna de raportare {}.";
constexpr std::string_view kGrantRequired = "Data acordării certificatului (D_5) este obligatorie.";
constexpr std::string_view kBadGrant =
    "Data acordării trebuie să fie validă și cel mult egală cu data de început.";
constexpr std::string_view kNoDays =
    "Certificatul trebuie să acopere cel puțin o zi (angajator sau FNUASS).";
constexpr std::string_view kBaseDays =
    "Numărul de zile pentru baza de calcul trebuie să fie cel puțin 1.";
constexpr std::string_view kBadPlace =
    "Locul de prescriere (D_10) trebuie să fie 1–4 (1 medic, 2 spital, 3 ambulatoriu, 4 CAS).";
constexpr std::string_view kDiseaseTooLong = "Codul de boală (D_23) are maximum 3 caractere.";
constexpr std::string_view kDiseaseRequired = "Codul de boală (D_23) este obligatoriu.";
constexpr std::string_view kPercentRange = "Procentul indemnizației trebuie să fie între 1 și 100.";
constexpr std::string_view kPercentScale =
    "Boala obișnuită (cod 01): procentul trebuie 55%, 65% sau 75% (scala graduală pe zile de "
    "episod, OUG 91/2025).";
constexpr std::string_view kPercentMinimum =
    "Boala obișnuită (cod 01): pentru {} zile acoperite procentul minim este {}% (OUG 91/2025: "
    "55% ≤7z, 65% 8–14z, 75% ≥15z), dar s-a indicat {}%. Un procent mai mare e permis doar la "
    "continuarea unui episod mai lung.";
constexpr std::string_view kPercentMissing =
    "Boala obișnuită (cod 01): selectați procentul indemnizației (55/65/75%).";
constexpr std::string_view kOverCeiling =
    "Indemnizația ({} lei) depășește 100% din media zilnică × {} zile ({} lei) — verificați "
    "sumele D_20/D_21.";
constexpr std::string_view kAmountsTooLarge =
    "Baza de calcul sau indemnizațiile sunt prea mari — verificați sumele D_17, D_20 și D_21.";
constexpr std::string_view kPayrollMedicalLeavesNotCompanyEmployee =
    "Salariatul nu aparține companiei specificate.";
constexpr std::string_view kPayrollMedicalLeavesOverlap =
    "Certificatul se suprapune cu un concediu medical existent pentru acest salariat.";
constexpr std::string_view kPayrollMedicalLeavesBadAmount =
    "{} invalid — folosiți formatul 123.45.";
constexpr std::string_view kNegativeAmount = "{} nu poate fi negativ.";
constexpr std::string_view kBaseLabel = "Baza de calcul";
constexpr std::string_view kEmployerLabel = "Indemnizația angajator";
constexpr std::string_view kFundLabel = "Indemnizația FNUASS";

constexpr std::string_view kOrdinaryIllness = "01";
constexpr std::string_view kMaternalRisk = "15";
constexpr std::string_view kMaternalRiskDisease = "RM";

struct MedicalLeaveInput {
  std::string company_id;
  std::string employee_id;
  std::string period_ym;
  std::optional<std::string> serie;
  std::optional<std::string> numar;
  std::optional<std::string> cod_indemnizatie;
  std::optional<std::string> data_acordare;
  std::optional<std::string> data_inceput;
  std::optional<std::string> data_sfarsit;
  std::optional<std::int64_t> zile_angajator;
  std::optional<std::int64_t> zile_fnuass;
  std::optional<std::string> baza_calcul;
  std::optional<std::int64_t> zile_baza;
  std::optional<std::string> suma_angajator;
  std::optional<std::string> suma_fnuass;
  std::optional<std::int64_t> procent;
  std::optional<std::int64_t> loc_prescriere;
  std::optional<std::string> cod_boala;
};
TOVANEL_JSON_RECORD(MedicalLeaveInput, company_id, employee_id, period_ym, serie, numar,
                    cod_indemnizatie, data_acordare, data_inceput, data_sfarsit, zile_angajator,
                    zile_fnuass, baza_calcul, zile_baza, suma_angajator, suma_fnuass, procent,
                    loc_prescriere, cod_boala)

struct CreateMedicalLeaveArgs {
  MedicalLeaveInput input;
};
TOVANEL_JSON_RECORD(CreateMedicalLeaveArgs, input)

struct ListMedicalLeavesArgs {
  std::string company_id;
  std::string period_ym;
};
TOVANEL_JSON_RECORD(ListMedicalLeavesArgs, company_id, period_ym)

struct MedicalLeaveKeyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(MedicalLeaveKeyArgs, id, company_id)

[[noreturn]] void payroll_medical_leaves_refuse(std::string_view message) {
  throw AppError::validation(std::string(message));
}

std::optional<Decimal> parse_decimal_trimmed(std::string_view text) {
  const std::string t = util::trim(text);
  if (auto plain = Decimal::parse(t)) return plain;
  if (t.find_first_of("eE") != std::string::npos) return Decimal::parse_with_exponent(t);
  return std::nullopt;
}

Decimal parse_decimal_or_zero(const std::optional<std::string>& text) {
  if (!text) return Decimal();
  return parse_decimal_trimmed(*text).value_or(Decimal());
}

std::string parse_amount_text(std::string_view label, const std::optional<std::string>& text) {
  const auto value = parse_decimal_trimmed(text.value_or("0"));
  if (!value)
    payroll_medical_leaves_refuse(fmt::format(fmt::runtime(kPayrollMedicalLeavesBadAmount), label));
  if (*value < Decimal())
    payroll_medical_leaves_refuse(fmt::format(fmt::runtime(kNegativeAmount), label));
  return value->to_string();
}

std::string payroll_medical_leaves_trimmed(const std::optional<std::string>& text) {
  return util::trim(text.value_or(""));
}

std::int64_t days_or_zero(const std::optional<std::int64_t>& days) {
  return days && *days > 0 ? *days : 0;
}

std::int64_t minimum_percent(std::int64_t days) {
  if (days < 8) return 55;
  if (days < 15) return 65;
  return 75;
}

// First and last day of a YYYY-MM month as texts.
std::pair<std::string, std::string> month_bounds(const domain::Month& m) {
  using namespace std::chrono;
  const year_month_day last{year(m.year) / month(m.month) / std::chrono::last};
  return {fmt::format("{:04}-{:02}-01", m.year, m.month),
          fmt::format("{:04}-{:02}-{:02}", m.year, m.month, static_cast<unsigned>(last.day()))};
}

void check_ceiling(const MedicalLeaveInput& in, std::int64_t total_days) {
  const auto base = parse_decimal_trimmed(in.baza_calcul.value_or(""));
  if (!base || *base == Decimal() || in.zile_baza.value_or(0) < 1) return;
  // Amounts near the decimal's range must end in a refusal, not an abnormal end.
  const auto average = base->checked_div(Decimal(*in.zile_baza));
  const auto ceiling =
      average
          ? average->round_dp(2, RoundingMode::HalfAwayFromZero).checked_mul(Decimal(total_days))
          : std::nullopt;
  const auto claimed =
      parse_decimal_or_zero(in.suma_angajator).checked_add(parse_decimal_or_zero(in.suma_fnuass));
  const auto bound = ceiling ? ceiling->checked_add(Decimal(1)) : std::nullopt;
  if (!bound || !claimed) payroll_medical_leaves_refuse(kAmountsTooLarge);
  if (*claimed > *bound) {
    payroll_medical_leaves_refuse(fmt::format(fmt::runtime(kOverCeiling), claimed->to_string(),
                                              total_days, ceiling->to_string()));
  }
}

db::MedicalLeave checked_leave(const MedicalLeaveInput& in) {
  const auto month = domain::parse_period(in.period_ym);
  if (!month) payroll_medical_leaves_refuse(kPayrollMedicalLeavesBadPeriod);
  db::MedicalLeave m;
  m.serie = payroll_medical_leaves_trimmed(in.serie);
  m.numar = payroll_medical_leaves_trimmed(in.numar);
  if (m.serie.empty() || m.numar.empty()) payroll_medical_leaves_refuse(kSerieNumar);
  m.data_inceput = payroll_medical_leaves_trimmed(in.data_inceput);
  m.data_sfarsit = payroll_medical_leaves_trimmed(in.data_sfarsit);
  if (!util::parse_iso_date(m.data_inceput) || !util::parse_iso_date(m.data_sfarsit)) {
    payroll_medical_leaves_refuse(kBadDates);
  }
  if (m.data_sfarsit < m.data_inceput) payroll_medical_leaves_refuse(kEndBeforeStart);
  // Payroll pays the certificate on its days inside the reporting month.
  const auto [first, last] = month_bounds(*month);
  if (m.data_inceput > last || m.data_sfarsit < first) {
    payroll_medical_leaves_refuse(fmt::format(fmt::runtime(kOutsideMonth), in.period_ym));
  }
  // The D112 requires the grant date and, except for maternal risk, the disease code.
  m.data_acordare = payroll_medical_leaves_trimmed(in.data_acordare);
  if (m.data_acordare.empty()) payroll_medical_leaves_refuse(kGrantRequired);
  if (!util::parse_iso_date(m.data_acordare) || m.data_acordare > m.data_inceput) {
    payroll_medical_leaves_refuse(kBadGrant);
  }
  m.zile_angajator = days_or_zero(in.zile_angajator);
  m.zile_fnuass = days_or_zero(in.zile_fnuass);
  const std::int64_t total_days = m.zile_angajator + m.zile_fnuass;
  if (total_days < 1) payroll_medical_leaves_refuse(kNoDays);
  const auto base = parse_decimal_trimmed(in.baza_calcul.value_or(""));
  if (base && *base != Decimal() && in.zile_baza.value_or(0) < 1)
    payroll_medical_leaves_refuse(kBaseDays);
  if (in.loc_prescriere && (*in.loc_prescriere < 1 || *in.loc_prescriere > 4))
    payroll_medical_leaves_refuse(kBadPlace);
  m.cod_indemnizatie = in.cod_indemnizatie.value_or(std::string(kOrdinaryIllness));
  if (m.cod_indemnizatie == kMaternalRisk) {
    m.cod_boala = std::string(kMaternalRiskDisease);
  } else {
    m.cod_boala = payroll_medical_leaves_trimmed(in.cod_boala);
    if (util::count_code_points(m.cod_boala) > 3) payroll_medical_leaves_refuse(kDiseaseTooLong);
    if (m.cod_boala.empty()) payroll_medical_leaves_refuse(kDiseaseRequired);
  }
  const bool ordinary = m.cod_indemnizatie == kOrdinaryIllness;
  if (in.procent) {
    const std::int64_t p = *in.procent;
    if (p < 1 || p > 100) payroll_medical_leaves_refuse(kPercentRange);
    if (ordinary) {
      if (p != 55 && p != 65 && p != 75) payroll_medical_leaves_refuse(kPercentScale);
      const std::int64_t minimum = minimum_percent(total_days);
      if (p < minimum)
        payroll_medical_leaves_refuse(
            fmt::format(fmt::runtime(kPercentMinimum), total_days, minimum, p));
    }
  } else if (ordinary) {
    payroll_medical_leaves_refuse(kPercentMissing);
  }
  check_ceiling(in, total_days);
  m.baza_calcul = parse_amount_text(kBaseLabel, in.baza_calcul);
  m.suma_angajator = parse_amount_text(kEmployerLabel, in.suma_angajator);
  m.suma_fnuass = parse_amount_text(kFundLabel, in.suma_fnuass);
  m.zile_baza = days_or_zero(in.zile_baza);
  m.procent = in.procent.value_or(75);
  m.loc_prescriere = in.loc_prescriere.value_or(1);
  return m;
}

db::MedicalLeave create_medical_leave(const AppState& state, const CreateMedicalLeaveArgs& args) {
  const MedicalLeaveInput& in = args.input;
  db::MedicalLeave m = checked_leave(in);
  m.id = util::uuid_v7();
  m.company_id = in.company_id;
  m.employee_id = in.employee_id;
  m.period_ym = in.period_ym;
  m.created_at = util::unix_seconds_now();
  // The overlap check and the insert share one immediate transaction, so two certificates
  // saved at once for the same employee cannot both pass it.
  auto conn = state.pool().acquire();
  db::Transaction tx(*conn);
  if (!db::employee_in_company(*conn, m.employee_id, m.company_id))
    payroll_medical_leaves_refuse(kPayrollMedicalLeavesNotCompanyEmployee);
  if (db::medical_leave_overlaps(*conn, m.company_id, m.employee_id, m.data_inceput,
                                 m.data_sfarsit)) {
    payroll_medical_leaves_refuse(kPayrollMedicalLeavesOverlap);
  }
  db::insert_medical_leave(*conn, m);
  for (db::MedicalLeave& stored :
       db::list_medical_leaves_for_period(*conn, m.company_id, m.period_ym)) {
    if (stored.id == m.id) {
      tx.commit();
      return std::move(stored);
    }
  }
  throw AppError::not_found();
}

std::vector<db::MedicalLeave> list_medical_leaves(const AppState& state,
                                                  const ListMedicalLeavesArgs& args) {
  auto conn = state.pool().acquire();
  return db::list_medical_leaves_for_period(*conn, args.company_id, args.period_ym);
}

void delete_medical_leave(const AppState& state, const MedicalLeaveKeyArgs& args) {
  auto conn = state.pool().acquire();
  if (!db::delete_medical_leave(*conn, args.id, args.company_id)) throw AppError::not_found();
}

}  // namespace

void register_payroll_medical_leave_commands(CommandRegistry& registry) {
  registry.add("create_medical_leave", create_medical_leave);
  registry.add("list_medical_leaves", list_medical_leaves);
  registry.add("delete_medical_leave", delete_medical_leave);
}

}  // namespace tovanel
