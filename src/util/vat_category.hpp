#pragma once
// The VAT categories of an e-invoice line (UNCL 5305 as the European e-invoice standard
// uses them) and the rate each one allows: S (standard) needs a rate above zero; Z (zero
// rate), E (exempt), AE (reverse charge), K (intra-EU supply), G (export outside the EU)
// and O (outside the scope of VAT) need 0 %.

#include <optional>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::util {

// True for one of S, Z, E, AE, K, G, O (exact upper case).
bool is_vat_category(std::string_view category);

// The category's Romanian name as the invoice screens show it; an unknown code is answered
// as it stands.
std::string vat_category_name(std::string_view category);

// The Romanian refusal of a category and rate that do not go together, or of an unknown
// category; nullopt when the pair is sound.
std::optional<std::string> vat_category_rate_error(std::string_view category, const Decimal& rate);

}  // namespace tovanel::util
