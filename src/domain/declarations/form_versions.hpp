#pragma once
// The declaration kinds with an official schema and the dated table of their schema
// versions. A writer asks the table for the version of the day that stands for its period
// and writes the namespace and root it answers; a day the table lacks is refused.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::domain {

// The three annual balance-sheet forms follow the declarations: micro (S1005), small
// (S1003), full (S1002). D207 has no row in the form-version table: its namespace is fixed;
// the kind names its validator archive.
enum class DeclKind {
  D300,
  D394,
  D406,
  D112,
  D205,
  D301,
  D700,
  D710,
  D100,
  D101,
  D390,
  S1005,
  S1003,
  S1002,
  D207
};

// The form's code ("D300", "S1005"), also the kind's display text.
std::string_view decl_kind_code(DeclKind kind);
// The kind of a code given in any letter case; none for an unknown code.
std::optional<DeclKind> parse_decl_kind(std::string_view code);

struct FormVersion {
  std::string namespace_uri;
  std::string root;
  std::string label;
  std::string code;
  std::string valid_from;               // YYYY-MM-DD, inclusive
  std::optional<std::string> valid_to;  // inclusive; none is open-ended
  DeclKind kind = DeclKind::D300;
};

// The whole table in lookup order.
const std::vector<FormVersion>& form_version_table();

// The first row of the kind whose range holds `date` (YYYY-MM-DD); Validation naming the
// kind and the date when none does.
FormVersion lookup_form_version(DeclKind kind, std::string_view date);

// A form whose published version differs from the one this build writes.
struct FormVersionCheck {
  std::string form;
  std::string bundled;
  std::string latest;
};

// How the published forms catalogue was found: read ("ok"), not reached ("unreachable"),
// or reached but not a catalogue ("unreadable"). Only a read catalogue can say the
// built-in forms are current.
struct FormVersionStatus {
  std::string status;
  std::vector<FormVersionCheck> forms;
};

// The catalogue file (a JSON object of form code -> version text) against the versions
// the table gives for `today`; none when the body is no such object. Codes are matched
// exactly and versions compared as text; forms the catalogue omits are not reported.
std::optional<std::vector<FormVersionCheck>> compare_form_catalogue(std::string_view body,
                                                                    std::string_view today);

}  // namespace tovanel::domain
