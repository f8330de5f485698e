#pragma once
// The authority's national rules run over an e-invoice's own XML, as its validator runs them:
// each node judged by the first rule whose context it matches, a failed assertion or a
// report that holds giving the rule's id and the authority's Romanian text. What a user sees
// of a received file before it is filed, so the rules named are those the authority names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::ubl {

struct NationalFinding {
  std::string id;    // the rule id, e.g. "BR-RO-030"
  std::string text;  // the authority's text, e.g. "[BR-RO-030]-Daca ..."
};

// Each rule once per distinct text, in the authority's order. A document that is no
// readable XML gives nothing: its reader reports why.
std::vector<NationalFinding> check_national_rules(std::string_view xml);
// The same, counting the rule tests evaluated.
std::vector<NationalFinding> check_national_rules(std::string_view xml, std::size_t* evaluations);

}  // namespace tovanel::ubl
