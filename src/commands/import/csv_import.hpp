#pragma once
// Contacts and issued invoices from semicolon-separated text, and the two templates the
// user fills in: get_contacts_csv_template, get_invoices_csv_template, import_contacts_csv,
// import_invoices_csv.
//
// The dialect: ";" between fields, double quotes around a field that holds separators or
// line breaks (two quotes inside stand for one), an optional UTF-8 byte-order mark, the
// header first. Row messages name the record as "Linia n" counting the first data record
// as line 2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"
#include "ipc/dispatcher.hpp"

namespace tovanel {

// One record of the text; `error` set when the reader could not split it.
struct CsvRecord {
  std::vector<std::string> fields;
  std::optional<std::string> error;
};

// Every non-empty record, the header included. Pure.
std::vector<CsvRecord> read_csv_records(std::string_view text);

struct CsvImportResult {
  std::uint64_t imported = 0;
  std::vector<std::string> errors;
};

// Validates every record first, then writes each valid row (its customer, the DRAFT
// invoice, its line and the company's counter when the row is of the company's own
// series) in a transaction of its own. A dry run runs the same writes and rolls them back.
// Throws for the company lookup, an unreadable header, a missing column and a file past
// 50,000 records.
CsvImportResult import_invoices_from_csv(db::Pool& pool, std::string_view content,
                                         const std::string& company_id, bool dry_run);

// Each record becomes a contact through the contact rules, in its own transaction; a dry
// run checks them alike and writes nothing.
CsvImportResult import_contacts_from_csv(db::Pool& pool, std::string_view content,
                                         const std::string& company_id, bool dry_run);

std::string invoices_csv_template();
std::string contacts_csv_template();

void register_csv_import_commands(CommandRegistry& registry);

}  // namespace tovanel
