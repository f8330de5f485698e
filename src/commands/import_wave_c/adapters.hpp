#pragma once
// The readers of other programs' export files: pure over the bytes of one file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import_wave_c/staging.hpp"
#include "util/decimal.hpp"
#include "util/json.hpp"

namespace tovanel::import {

// Adds what one file of `source` (an upper-case source code) holds to `out`. Throws the
// adapter's AppError when the file cannot be read as that source.
void parse_import_file(const std::string& source, std::string_view bytes,
                       const std::string& own_cui, const std::optional<util::Json>& column_map,
                       ParsedImport& out);

// SAGA's XML exports: invoices, partners or articles, told apart by their content.
void parse_saga_xml(std::string_view bytes, const std::string& own_cui, ParsedImport& out);

}  // namespace tovanel::import

namespace tovanel::import {

// Lenient number reading of other programs' exports: "1.234,5", "1,234.5" and "12,5" are
// all read; an unreadable non-empty text adds a warning naming `field`.
std::optional<util::Decimal> parse_import_decimal(std::string_view text, std::string_view field,
                                                  std::vector<std::string>& warnings);
bool parse_import_bool(std::string_view text);
// DD.MM.YYYY and DD-MM-YYYY become YYYY-MM-DD; other forms are kept with a warning.
std::string normalize_import_date(std::string_view text, std::string_view field,
                                  std::vector<std::string>& warnings);
// An export's bytes as UTF-8: byte-order mark first, then the declared encoding.
std::string decode_import_xml(std::string_view bytes);

}  // namespace tovanel::import
