#pragma once
// The light structural test of a UBL invoice or credit note: the national customization,
// the number, the dates and at least one line. Not a schema validation.

#include <string>
#include <string_view>
#include <vector>

#include "ubl/document.hpp"

namespace tovanel::ubl {

struct ValidationReport {
  bool valid = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Reads the document with no DTD and no external entities; a malformed document gives an
// "XML parse error: ..." text first, followed by what the part read before the fault lacks.
ValidationReport validate_ubl_structure(std::string_view xml);

// The verdict on an invoice's stored XML: the structural check of the text and the national
// rules on the invoice's records, merged, a text both find listed once.
ValidationReport check_invoice_document(std::string_view xml, const UblInvoiceData& data);

}  // namespace tovanel::ubl
