#pragma once
// The tax authority's validator (DUKIntegrator) run on a declaration's XML.
//
// The kit lies under a root: duk/DUKIntegrator.jar, duk/lib/<CODE>Validator.jar and the
// Java runtime jre-min/bin/java (java.exe on Windows). The root is the resource folder (or
// its `resources` subfolder when that holds `duk`); TOVANEL_DUK_KIT names another root.
//
// Each run works in a private temporary folder of its own (the validator leaves .log and
// .trc files beside the XML), removed whole on every path before the call returns. A run
// past its time limit is killed with its whole process group and answers an error issue.
//
// Verdict: the validator writes "ok" or its remarks to the result file and prints its
// verdict on standard output. Remarks are classified by their block headers (E: and F:
// errors, A: warnings); the verdict "fara erori" or "Atentionari" passes, "Erori" does
// not. A run that does not pass always carries at least one error issue, quoting the
// output when nothing was classified. A kit that is missing answers `available` false.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domain/declarations/form_versions.hpp"

namespace tovanel::domain {

struct ValidationIssue {
  std::string severity;  // "error" or "warning"
  std::string code;
  std::string message;
  std::string hint;
};

struct DukOutcome {
  std::vector<ValidationIssue> issues;
  bool available = false;
  bool passed = false;
};

inline constexpr std::string_view kDukKitVariable = "TOVANEL_DUK_KIT";
inline constexpr std::chrono::seconds kDukTimeLimit{600};

// resource/resources when resource/resources/duk is a folder, else resource itself.
std::filesystem::path resolve_duk_dir(const std::filesystem::path& resource_folder);

// The kit root of this program: TOVANEL_DUK_KIT when set, else resolved from the folder
// of the running executable.
std::filesystem::path default_duk_root();

// Runs the validator of `kind` on `xml` with the kit under `root`. Errors (Other): the
// temporary copy cannot be written, the runtime cannot be started.
DukOutcome run_duk_validation(const std::filesystem::path& root, DeclKind kind,
                              std::string_view xml,
                              std::chrono::milliseconds time_limit = kDukTimeLimit);

// The same on a file: the kit reads a copy of `xml`, so a large document is never held
// in memory.
DukOutcome run_duk_validation_file(const std::filesystem::path& root, DeclKind kind,
                                   const std::filesystem::path& xml,
                                   std::chrono::milliseconds time_limit = kDukTimeLimit);

// Classifies the result file text (`remarks`, empty when there was none) and the standard
// output into an outcome of a run that ended by itself.
DukOutcome classify_duk_output(std::string_view remarks, bool has_result_file,
                               std::string_view stdout_text);

// The warning an export adds when the kit was missing and the file was not validated.
ValidationIssue duk_not_validated_issue();

}  // namespace tovanel::domain
