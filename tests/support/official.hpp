#pragma once
// The official validators run from tests: the UBL 2.1 schema through xmllint and the two
// Schematron stylesheets through Saxon-HE over a folder of documents.

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace tovanel::test {

inline const std::filesystem::path kValidationDir = TOVANEL_VALIDATION_DIR;

bool validators_installed();

// xmllint --schema against the Invoice or CreditNote schema, chosen by the root element.
bool schema_valid(const std::filesystem::path& document);

// Every document of `in` through the stylesheet; file name -> ids of the fatal findings.
std::map<std::string, std::set<std::string>> fatal_findings(const std::filesystem::path& xslt,
                                                            const std::filesystem::path& in,
                                                            const std::filesystem::path& out);

// The same, with the findings of every flag (warnings too) unless `fatal_only`.
std::map<std::string, std::set<std::string>> findings(const std::filesystem::path& xslt,
                                                      const std::filesystem::path& in,
                                                      const std::filesystem::path& out,
                                                      bool fatal_only);

// The ids of one report that `findings` left in its `out`: the fatal ones, or every one.
std::set<std::string> report_ids(const std::filesystem::path& svrl, bool fatal_only);

std::filesystem::path cius_ro_stylesheet();
std::filesystem::path en16931_stylesheet();

}  // namespace tovanel::test
