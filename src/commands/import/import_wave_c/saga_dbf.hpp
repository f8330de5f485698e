#pragma once
// SAGA's DBF tables of partners or articles, and the columns of such a table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import/import_wave_c/dbf.hpp"
#include "commands/import/import_wave_c/staging.hpp"
#include "util/json.hpp"

namespace tovanel {

// Stages every record of one table as a partner (a table with any partner column) or an
// article. Throws AppError (Other) only when the table cannot be opened; anything else
// becomes a warning of the result.
ParsedImport import_saga_dbf(std::string_view bytes, const std::optional<util::Json>& column_map,
                             const std::optional<Memo>& memo = std::nullopt);

// The text the import takes from one value: trimmed text, a number in its shortest exact
// form, "true"/"false", a date as YYYYMMDD; the empty text for an absent value.
std::string dbf_value_text(const Value& value);
// Every column of a record as one compact JSON object, keys in ascending byte order.
std::string dbf_record_json(const std::vector<Field>& fields, const Record& record);

struct DetectedColumn {
  std::string name;
  std::string sample;
};

// The columns of a table in header order, each with its value in the first live record.
// Throws AppError (Other) when the header cannot be read.
std::vector<DetectedColumn> detect_dbf_columns(std::string_view bytes,
                                               const std::optional<Memo>& memo = std::nullopt);

}  // namespace tovanel
