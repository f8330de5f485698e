#pragma once
// The JSON form of the export answers shared by every declaration command file.

#include "domain/declarations/duk.hpp"
#include "domain/declarations/export.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {
TOVANEL_JSON_RECORD(ValidationIssue, severity, code, message, hint)
TOVANEL_JSON_RECORD(DukOutcome, available, passed, issues)
TOVANEL_JSON_RECORD(ExportResult, path, written, duk_available, duk_passed, issues)
}  // namespace tovanel::domain
