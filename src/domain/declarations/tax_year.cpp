#include "domain/declarations/tax_year.hpp"

#include <vector>

#include <fmt/format.h>

#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kNoYear =
    "Nu există cote fiscale înregistrate pentru anul {} — actualizați tabelul cotelor.";
constexpr std::string_view kNoMicro =
    "Nu există o cotă a impozitului pe veniturile microîntreprinderilor înregistrată pentru "
    "anul {} — actualizați tabelul cotelor.";

// The way a rate the bank files lack is refused elsewhere, with what it was wanted for.
constexpr std::string_view kNoEurRate =
    "Cursul BNR pentru EUR la {} nu a fost găsit — plafoanele în euro ale regimului "
    "microîntreprinderilor pentru {} se convertesc la cursul BNR de la închiderea anului {} "
    "(Cod fiscal art. 47 alin. (1) lit. c)), iar cursul nu este nici în reevaluarea valutară "
    "a lunii decembrie păstrată de firmă, nici în tabelul cotelor.";
constexpr std::string_view kRateNotGiven =
    "Plafoanele în euro ale regimului microîntreprinderilor pentru {} nu pot fi verificate "
    "fără cursul euro.";

util::Decimal dec(std::string_view text) { return *util::Decimal::parse(text); }

// Each figure with where it comes from (Cod fiscal = Legea 227/2015 as amended):
// - profit rate 16 %: Cod fiscal art. 17, unchanged 2016-2026;
// - loss cap 70 % of the fiscal result from 2024: art. 31 alin. (1) as amended by
//   Legea 296/2023;
// - micro rates 1 % / 3 %, the EUR 60,000 threshold and the listed activities (2024-2025):
//   art. 51 alin. (1) and (1^1) as amended by Legea 296/2023, kept for 2025 by OUG 156/2024;
// - a single micro rate of 1 % from 2026: art. 51 as amended by OUG 89/2025;
// - micro regime ceiling, art. 47 alin. (1) lit. c): EUR 500,000 for 2023-2024 (Legea
//   142/2022, Legea 296/2023), EUR 250,000 for 2025 and EUR 100,000 from 2026 (OUG 156/2024,
//   kept by OUG 89/2025);
// - the euro is taken at the BNR rate of the previous financial year's closing day
//   (art. 47 alin. (1) lit. c)): the rate the company's own December revaluation fetched
//   from the bank first, then the bank's rate the program keeps for that day, else 4.9474
//   on 30.12.2022, 4.9746 on 29.12.2023, 4.9741 on 31.12.2024 (BNR reference rates); 2026
//   has none here, so its quarters need the rate of 31.12.2025 kept in the books or among
//   the bank's rates.
// - D101 due date: art. 41 alin. (4).
const std::vector<TaxYearFigures>& table() {
  static const std::vector<TaxYearFigures> rows = {
      {2016, 2020, std::nullopt, dec("0.16"), std::nullopt, "25.03", "Cod fiscal art. 17, 31, 41"},
      {2021, 2022, std::nullopt, dec("0.16"), std::nullopt, "25.06", "Cod fiscal art. 17, 31, 41"},
      {2023, 2023, MicroRule{dec("0.01"), std::nullopt, std::nullopt, dec("4.9474"), dec("500000")},
       dec("0.16"), std::nullopt, "25.06", "Cod fiscal art. 47, 51 (Legea 142/2022)"},
      {2024, 2024, MicroRule{dec("0.01"), dec("0.03"), dec("60000"), dec("4.9746"), dec("500000")},
       dec("0.16"), dec("0.70"), "25.06", "Cod fiscal art. 31, 47, 51 (Legea 296/2023)"},
      {2025, 2025, MicroRule{dec("0.01"), dec("0.03"), dec("60000"), dec("4.9741"), dec("250000")},
       dec("0.16"), dec("0.70"), "25.06",
       "Cod fiscal art. 31, 47, 51 (Legea 296/2023, OUG 156/2024)"},
      {2026, 0, MicroRule{dec("0.01"), std::nullopt, std::nullopt, std::nullopt, dec("100000")},
       dec("0.16"), dec("0.70"), "25.03",
       "Cod fiscal art. 31, 41, 47, 51 (OUG 156/2024, OUG 89/2025)"},
  };
  return rows;
}

// 5821, 5829, 6201, 6209, HoReCa (5510, 5520, 5530, 5590, 5610, 5621, 5629, 5630),
// 6910, 8621-8623, 8690.
constexpr std::array<std::string_view, 17> kListed = {
    "5821", "5829", "6201", "6209", "5510", "5520", "5530", "5590", "5610",
    "5621", "5629", "5630", "6910", "8621", "8622", "8623", "8690"};

}  // namespace

const TaxYearFigures& tax_year_figures(int year) {
  for (const auto& row : table())
    if (year >= row.first_year && (row.last_year == 0 || year <= row.last_year)) return row;
  throw AppError::validation(fmt::format(kNoYear, year));
}

bool micro_converts_euro(int year) {
  const TaxYearFigures& row = tax_year_figures(year);
  if (!row.micro) return false;
  return (row.micro->high_rate && row.micro->ceiling_eur) || row.micro->regime_ceiling_eur;
}

util::Decimal micro_eur_rate(int year, const std::optional<util::Decimal>& stored,
                             std::string_view closing_date) {
  if (stored) return *stored;
  const TaxYearFigures& row = tax_year_figures(year);
  if (row.micro && row.micro->eur_ron) return *row.micro->eur_ron;
  throw AppError::validation(
      fmt::format(kNoEurRate, util::iso_to_ro_dot_date(closing_date), year, year - 1));
}

util::Decimal micro_rate(int year, const util::Decimal& revenue_to_date, bool listed_activity,
                         const std::optional<util::Decimal>& eur_ron) {
  const TaxYearFigures& row = tax_year_figures(year);
  if (!row.micro) throw AppError::validation(fmt::format(kNoMicro, year));
  const MicroRule& m = *row.micro;
  if (!m.high_rate) return m.low_rate;
  if (listed_activity) return *m.high_rate;
  if (!m.ceiling_eur) return m.low_rate;
  if (!eur_ron) throw AppError::validation(fmt::format(kRateNotGiven, year));
  return revenue_to_date > *m.ceiling_eur * *eur_ron ? *m.high_rate : m.low_rate;
}

std::optional<MicroCeiling> micro_regime_ceiling(int year, const util::Decimal& revenue_to_date,
                                                 const std::optional<util::Decimal>& eur_ron) {
  const TaxYearFigures& row = tax_year_figures(year);
  if (!row.micro) throw AppError::validation(fmt::format(kNoMicro, year));
  if (!row.micro->regime_ceiling_eur) return std::nullopt;
  if (!eur_ron) throw AppError::validation(fmt::format(kRateNotGiven, year));
  MicroCeiling c;
  c.ceiling_eur = *row.micro->regime_ceiling_eur;
  c.eur_ron = *eur_ron;
  c.ceiling_lei = c.ceiling_eur * c.eur_ron;
  c.passed = revenue_to_date > c.ceiling_lei;
  return c;
}

bool is_listed_micro_activity(std::string_view caen) {
  const std::string code = util::trim(caen);
  for (const auto listed : kListed)
    if (code == listed) return true;
  return false;
}

std::string d101_due_date(int fiscal_year) {
  return fmt::format("{}.{}", tax_year_figures(fiscal_year).d101_due, fiscal_year + 1);
}

}  // namespace tovanel::domain
