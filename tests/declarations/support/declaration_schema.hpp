#pragma once
// The authority's declaration schemas run from tests through xmllint.

#include <filesystem>
#include <string>

namespace tovanel::test {

// Empty when `xml` is valid against declarations/<xsd>; otherwise what xmllint said. A
// schema that is not there fails by its name.
std::string declaration_schema_errors(const std::string& xsd, const std::string& xml);

// The same for an audit file (D406) against the authority's SAF-T schema. The schema's
// target namespace is the "d406t" one, so a copy of the file is checked with its
// namespace retargeted to it.
std::string saft_schema_errors(const std::string& xml);

}  // namespace tovanel::test
