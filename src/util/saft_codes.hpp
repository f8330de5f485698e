#pragma once
// The two codes the tax authority's audit file uses for partners and VAT, shared by the
// ledger (which stores them on its lines) and the file writer, so both agree.

#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::util {

// A partner's registration number: "00" + digits for an all-digit fiscal code (RO prefix
// dropped), "04" + its first 33 ASCII letters and digits otherwise; from the fallback id
// the same way when the code gives nothing; "0" when neither does. Never fails.
std::string format_saft_partner_id(std::string_view fallback_id, std::string_view fiscal_code);

// The six-digit tax code of a VAT category and rate, sales side (31...) or purchase
// side (30...). Never fails.
std::string map_saft_tax_code(std::string_view category, const Decimal& rate, bool purchase);

}  // namespace tovanel::util
