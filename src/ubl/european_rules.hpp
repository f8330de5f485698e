#pragma once
// The EN 16931 and UBL rules the authority's validator bundles, run over an e-invoice's own
// XML as its validator runs them: each rule's test in the validator's own XPath, its values
// read as the schema types them and its sums in exact decimals. What a user sees before a
// received file is filed, beside the national rules.

#include <cstddef>
#include <string_view>
#include <vector>

#include "ubl/national_rules.hpp"

namespace tovanel::ubl {

// Shown when a document is too large or too tangled to be checked within its bound.
inline constexpr std::string_view kEuropeanRulesStopped =
    "Verificarea regulilor europene EN 16931 a fost oprită: documentul este prea mare sau prea "
    "complex pentru a fi verificat aici. Regulile verificate până atunci sunt afișate.";

// Each fatal rule once per distinct text, in the validator's order. A document that is no
// readable XML gives nothing: its reader reports why. `steps`, when given, receives the
// number of nodes the check visited.
std::vector<NationalFinding> check_european_rules(std::string_view xml,
                                                  std::size_t* steps = nullptr);

}  // namespace tovanel::ubl
