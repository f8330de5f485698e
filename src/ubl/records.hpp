#pragma once
// The document input built from the stored invoice records, and the files written from it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/invoices/advance_settlements.hpp"
#include "db/invoices/records.hpp"
#include "ubl/document.hpp"

namespace tovanel::ubl {

UblInvoiceData document_from_records(const db::Invoice& invoice,
                                     const std::vector<db::InvoiceLine>& lines,
                                     const db::Company& company, const db::Contact& customer,
                                     const std::optional<std::string>& billing_reference,
                                     const std::optional<std::string>& billing_reference_date = {});

// Each settled advance becomes a line of quantity -1 at the advance's rate and category,
// naming the advance invoice, and the invoice totals are lowered by it, so the document
// asks only what remains to pay and collects the advance's VAT once.
void add_advance_deductions(UblInvoiceData& data, const std::vector<db::SettledAdvance>& advances);

struct Fingerprint {
  std::string sha256;  // 64 lower-case hex digits
  std::int64_t size = 0;
};

// Nothing when the file cannot be read whole or is refused (core/kept_file.hpp: `roots`).
std::optional<Fingerprint> fingerprint_file(const std::filesystem::path& path,
                                            const std::vector<std::filesystem::path>& roots = {});

// The company's folder for invoice files under the data folder; not created. A data
// folder that cannot be resolved is an error (Shell), never a relative path.
std::filesystem::path invoice_output_dir(const std::string& company_id);

// Writes the whole content, replacing any file there; Io error on failure.
void write_whole_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tovanel::ubl
