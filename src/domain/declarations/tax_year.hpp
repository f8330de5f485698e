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

namespace tovanel::domain {

// The micro-enterprise rule of a year: the low rate, and where the law has one, the higher
// rate that applies from the quarter in which the year's revenue passes a ceiling in euro
// (at the BNR rate of the previous year's last day) or for a listed activity.
struct MicroRule {
  util::Decimal low_rate;
  std::optional<util::Decimal> high_rate;
  std::optional<util::Decimal> ceiling_eur;  // revenue above which the high rate applies
  // BNR rate of the previous year's last bank day, where the table records it; a rate the
  // company's books keep for that day comes first.
  std::optional<util::Decimal> eur_ron;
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

// Whether the year's micro rule holds a figure in euro (a rate threshold or the regime's
// ceiling), converted at the BNR rate of the previous year's last bank day.
bool micro_converts_euro(int year);

// The euro rate a year's micro figures are converted at: `stored`, the rate the company's
// books keep for the previous year's last bank day `closing_date`, before the table's.
// Validation naming the currency and the date when neither has it.
util::Decimal micro_eur_rate(int year, const std::optional<util::Decimal>& stored,
                             std::string_view closing_date);

// The micro-enterprise rate of a quarter: the year's rule given the revenue of the year up
// to the quarter's end, whether the company carries on a listed activity and the euro rate
// of micro_eur_rate (unused by a year without a euro threshold). Validation when the table
// has no micro rule for the year, or the year's threshold needs a rate and none is given.
util::Decimal micro_rate(int year, const util::Decimal& revenue_to_date, bool listed_activity,
                         const std::optional<util::Decimal>& eur_ron);

// The micro regime's ceiling for a year's revenue up to a quarter's end, converted at
// `eur_ron`: `passed` when the revenue is above it (the quarter and the rest of the year owe
// profit tax). Nothing for a year without a ceiling; Validation as micro_rate.
struct MicroCeiling {
  bool passed = false;
  util::Decimal ceiling_eur, ceiling_lei, eur_ron;
};
std::optional<MicroCeiling> micro_regime_ceiling(int year, const util::Decimal& revenue_to_date,
                                                 const std::optional<util::Decimal>& eur_ron);

// The listed activities (CAEN) that take the higher micro rate where the year has one.
bool is_listed_micro_activity(std::string_view caen);

// The D101 due date (DD.MM.YYYY) of a fiscal year.
std::string d101_due_date(int fiscal_year);

}  // namespace tovanel::domain
