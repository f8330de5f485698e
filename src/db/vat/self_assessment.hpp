#pragma once
// The VAT a buyer owes itself on a reverse-charge (AE) or intra-community (K) purchase:
// the supplier's document carries none, so the buyer computes it on the base at the rate
// in force on the document's date, and books it both as due and as deductible.

#include <optional>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::db::vat {

// The standard rate in force on `date` (YYYY-MM-DD); nullopt before the first period the
// table knows.
std::optional<util::Decimal> standard_vat_rate_on(std::string_view date);

struct SelfAssessed {
  util::Decimal rate;  // percent
  util::Decimal vat;   // lei, 2 decimals
};

// For an AE or K line with no VAT of its own: the line's rate when it names one (a reduced
// rate), else the standard rate of `date`, on the base in lei. nullopt for every other
// line, and for a line already carrying its VAT. Validation when `date` lies before the
// table.
std::optional<SelfAssessed> self_assess_vat(std::string_view category, const util::Decimal& rate,
                                            const util::Decimal& base_lei,
                                            const util::Decimal& vat_lei, std::string_view date,
                                            std::string_view document);

}  // namespace tovanel::db::vat
