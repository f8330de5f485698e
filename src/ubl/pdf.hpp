#pragma once
// The printable invoice: A4 pages drawn with the two embedded Liberation Sans faces, so
// every Romanian letter prints and extracts as itself.

#include <string>
#include <string_view>
#include <vector>

#include "ubl/document.hpp"

namespace tovanel::ubl {

struct InvoiceTemplateOptions {
  std::string preset = "clasic";
  std::string accent_hex = "#000000";
  std::string header_note;
  std::string footer_note;
  bool show_words = true;
  bool show_vat_detail = true;
};

// The PDF file's bytes. Throws AppError (Pdf) when the fonts or the PDF writer fail; a
// logo that is missing, refused or undecodable is left out with a warning in the log.
std::string render_invoice_pdf(const UblInvoiceData& invoice,
                               const InvoiceTemplateOptions& options);

// At most `max` characters: a longer text keeps max - 1 of them and ends in "…".
std::string truncate_with_ellipsis(std::string_view text, std::size_t max);

}  // namespace tovanel::ubl
