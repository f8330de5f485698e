#pragma once
// The readers of other programs' export files: pure over the bytes of one file.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/import/import_wave_c/staging.hpp"
#include "util/decimal.hpp"
#include "util/json.hpp"

namespace tovanel {

// What an adapter is given: the bytes of a file, a list of paths, or the company whose
// online-service credentials a fetch would use.
struct ImportBytes {
  std::string_view bytes;
};
struct ImportFiles {
  std::vector<std::string> paths;
};
struct RestCreds {
  std::string company_id;
};
using ImportInput = std::variant<ImportBytes, ImportFiles, RestCreds>;

// Adds what one file of `source` (an upper-case source code) holds to `out`. Throws the
// adapter's AppError when the file cannot be read as that source.
void parse_import_file(const std::string& source, std::string_view bytes,
                       const std::string& own_cui, const std::optional<util::Json>& column_map,
                       ParsedImport& out);

// Moves every record and warning of `more` behind those of `out`.
void append_parsed(ParsedImport& out, ParsedImport more);

// SAGA's XML exports: invoices, partners or articles, told apart by their content.
void parse_saga_xml(std::string_view bytes, const std::string& own_cui, ParsedImport& out);

// SmartBill's XML exports of invoices (the customer staged as partner) or of partners.
void parse_smartbill_xml(std::string_view bytes, const std::string& own_cui, ParsedImport& out);
// A SmartBill product list as JSON bytes. The fetch of the list is not built: the
// Files and RestCreds inputs are refused with their messages.
ParsedImport parse_smartbill_rest(const ImportInput& input);

// A WinMentor export package. Never fails: whatever it cannot use becomes a warning.
ParsedImport parse_winmentor_txt(std::string_view bytes);
// DD.MM.YYYY (parts of 2, 2 and 4 bytes) to YYYY-MM-DD; nothing for any other form.
std::optional<std::string> winmentor_date_to_iso(std::string_view text);

}  // namespace tovanel

namespace tovanel {

// Lenient number reading of other programs' exports: "1.234,5", "1,234.5" and "12,5" are
// all read; an unreadable non-empty text adds a warning naming `field`.
std::optional<util::Decimal> parse_import_decimal(std::string_view text, std::string_view field,
                                                  std::vector<std::string>& warnings);
bool parse_import_bool(std::string_view text);
// `text` as a JSON string, written as the JSON library writes it (bytes that are no UTF-8
// replaced); plain text is copied without the library, as every record of a large file
// has several.
void append_json_string(std::string& out, std::string_view text);
// DD.MM.YYYY and DD-MM-YYYY become YYYY-MM-DD; other forms are kept with a warning.
std::string normalize_import_date(std::string_view text, std::string_view field,
                                  std::vector<std::string>& warnings);
// An export's bytes as UTF-8: byte-order mark first, then the declared encoding.
std::string decode_import_xml(std::string_view bytes);

}  // namespace tovanel
