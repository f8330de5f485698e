#pragma once
// The year-dependent legal figures of the income-tax declarations, one dated table read by
// the computations and the screens alike: the micro-enterprise rate (with the 3 % rule of
// 2024 and 2025), the profit-tax rate, the cap on losses carried forward and the due date of
// the annual profit-tax return. A year the table lacks is refused, never guessed.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::decl {

// The micro-enterprise rule of a year: the low rate, and where the law has one, the higher
// rate that applies from the quarter in which the year's revenue passes a ceiling in euro
// (at the BNR rate of the previous year's last day) or for a listed activity.
struct MicroRule {
  util::Decimal low_rate;
  std::optional<util::Decimal> high_rate;
  std::optional<util::Decimal> ceiling_eur;  // revenue above which the high rate applies
  std::optional<util::Decimal> eur_ron;      // BNR rate of the previous year's last day
  // Revenue above which the company leaves the micro regime from that quarter on and owes
  // profit tax; none where the table does not hold the year's figure.
  std::optional<util::Decimal> regime_ceiling_eur;
};

struct TaxYearFigures {
  int first_year = 0;
  int last_year = 0;  // inclusive; 0 is open-ended
  std::optional<MicroRule> micro;
  util::Decimal profit_rate;
  std::optional<util::Decimal> loss_cap;  // share of a positive fiscal result; none: no cap
  std::string_view d101_due;              // "DD.MM" of the year after the fiscal year
  std::string_view source;
};

// The row of a fiscal year; Validation naming the year when the table has none.
const TaxYearFigures& tax_year_figures(int year);

// The micro-enterprise rate of a quarter: the year's rule given the revenue of the year up
// to the quarter's end and whether the company carries on a listed activity. Validation when
// the table has no micro rule for the year.
util::Decimal micro_rate(int year, const util::Decimal& revenue_to_date, bool listed_activity);

// The micro regime's ceiling for a year's revenue up to a quarter's end: `passed` when
// the revenue is above it (the quarter and the rest of the year owe profit tax);
// `ceiling_lei` is the ceiling at the year's rate. `known` is false when the table lacks
// the ceiling or the rate it is converted at: the revenue could not be checked.
struct MicroCeiling {
  bool known = false;
  bool passed = false;
  util::Decimal ceiling_eur, ceiling_lei, eur_ron;
};
MicroCeiling micro_regime_ceiling(int year, const util::Decimal& revenue_to_date);

// The listed activities (CAEN) that take the higher micro rate where the year has one.
bool is_listed_micro_activity(std::string_view caen);

// The D101 due date (DD.MM.YYYY) of a fiscal year.
std::string d101_due_date(int fiscal_year);

}  // namespace tovanel::decl
