#pragma once
// The VAT a buyer owes itself on a reverse-charge (AE) or intra-community (K) purchase:
// the supplier's document carries none, so the buyer computes it on the base at the rate
// in force on the document's date, and books it both as due and as deductible.

#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::db {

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

// Which self-assessment a received line is: a domestic reverse charge, or an intra-
// community acquisition of goods or of services. A line coded AE by a supplier from
// another member state (its code carries that state's prefix) is an intra-community
// acquisition all the same; its kind is the invoice's goods/services mark.
enum class SelfAssessedKind { None, Domestic, EuGoods, EuServices };
SelfAssessedKind self_assessed_kind(std::string_view category, std::string_view issuer_cui,
                                    std::string_view intra_eu_kind);

// True when a supplier's fiscal code carries the prefix of a member state other than
// Romania (two letters, not RO; Greece writes EL).
bool foreign_eu_code(std::string_view issuer_cui);

// True when a partner's VAT code carries the prefix of a member state other than Romania
// (the states' own list, unlike the mere two letters above).
bool member_state_code(std::string_view cui);

// The category a sale is declared under. A supply coded AE to a business of another member
// state (its VAT code carries that state's prefix, or its country is that state and it has
// a code) is taxed where the customer is established: it is declared as the K supply it
// is, never as a domestic reverse charge.
std::string supplied_category(std::string_view category, std::string_view customer_cui,
                              std::string_view customer_country);

}  // namespace tovanel::db
