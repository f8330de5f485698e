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

// True for a category of goods and services taxed by reverse charge (art. 331) as the
// informative statement's detail list numbers them: 22 to 31, the cereals' and oilseeds'
// codes. 36 (natural gas) is only a summary group of the form, so no line takes it.
bool is_art331_code(std::string_view code);

// The state (its two letters, e.g. "FR") whose own VAT a received invoice's line charges:
// the supplier's VAT id carries another state's prefix and the line is taxed there (not
// reverse charged, exempt, zero-rated or outside VAT). That VAT is reclaimed from that state,
// never deducted in Romania: it is a cost of the purchase. nullopt for any other line.
std::optional<std::string> foreign_vat_state(std::string_view supplier_vat_id,
                                             std::string_view category);

}  // namespace tovanel::util
