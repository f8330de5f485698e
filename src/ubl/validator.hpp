#pragma once
// The light structural test of a UBL invoice or credit note: the national customization,
// the number, the dates and at least one line. Not a schema validation.

#include <string>
#include <string_view>
#include <vector>

namespace tovanel::ubl {

struct ValidationReport {
  bool valid = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Reads the document with no DTD and no external entities; a malformed document gives an
// "XML parse error: ..." text first, followed by what the part read before the fault lacks.
ValidationReport validate_ubl_structure(std::string_view xml);

}  // namespace tovanel::ubl
