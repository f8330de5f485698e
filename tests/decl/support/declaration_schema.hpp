#pragma once
// The authority's declaration schemas run from tests through xmllint.

#include <filesystem>
#include <string>

namespace tovanel::test {

// Empty when `xml` is valid against declarations/<xsd>; otherwise what xmllint said. A
// schema that is not there fails by its name.
std::string declaration_schema_errors(const std::string& xsd, const std::string& xml);

}  // namespace tovanel::test
