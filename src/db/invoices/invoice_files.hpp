#pragma once
// The XML and PDF files recorded on an invoice row: path, SHA-256 and size.

#include <cstdint>
#include <optional>
#include <string>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct InvoiceFileColumns {
  std::optional<std::string> xml_path;
  std::optional<std::string> xml_sha256;
  std::optional<std::int64_t> xml_size;
  std::optional<std::string> pdf_path;
  std::optional<std::string> pdf_sha256;
  std::optional<std::int64_t> pdf_size;
};

// Database error when the row is gone.
InvoiceFileColumns fetch_invoice_file_columns(Pool& pool, const std::string& id,
                                              const std::string& company_id);

// The number of rows changed (0 when the invoice is gone).
std::int64_t store_invoice_xml_file(Pool& pool, const std::string& id,
                                    const std::string& company_id, const std::string& path,
                                    const std::optional<std::string>& sha256,
                                    const std::optional<std::int64_t>& size, std::int64_t now);
std::int64_t store_invoice_pdf_file(Pool& pool, const std::string& id,
                                    const std::string& company_id, const std::string& path,
                                    const std::optional<std::string>& sha256,
                                    const std::optional<std::int64_t>& size, std::int64_t now);

}  // namespace tovanel::db
