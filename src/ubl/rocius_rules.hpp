#pragma once
// The national CIUS-RO business rules, checked on the invoice records before a document
// leaves: errors block the upload, warnings only inform. Every text starts with its rule
// code; the order of the texts is fixed, so the same invoice always reads the same.

#include <string>
#include <vector>

#include "ubl/document.hpp"

namespace tovanel::ubl {

struct CiusRoReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

CiusRoReport validate_cius_ro(const UblInvoiceData& input);

}  // namespace tovanel::ubl
