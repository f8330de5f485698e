#pragma once
// The authority's bundled EN 16931 and UBL rules, as tools/european_rules.py writes them.

#include <cstddef>
#include <iterator>

namespace tovanel::ubl {

struct EuropeanContext {
  int pattern;            // rules of one pattern judge a node once, by the first that matches
  const char* selection;  // the nodes the rule's context matches
};

// One rule of the authority's, national or European.
struct AuthorityRule {
  int context;  // index into its table's contexts
  bool report;  // a report fires when its test holds; an assertion when it does not
  const char* test;
  const char* id;
  const char* text;
};

extern const EuropeanContext kEuropeanContexts[];
extern const AuthorityRule kEuropeanRules[];
extern const std::size_t kEuropeanContextCount;
extern const std::size_t kEuropeanRuleCount;

}  // namespace tovanel::ubl
