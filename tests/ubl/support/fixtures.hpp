#pragma once
// Small invoices that cover the document's variants; each is also a golden file.

#include <string>
#include <vector>

#include "ubl/document.hpp"

namespace tovanel::test {

struct UblFixture {
  std::string name;
  ubl::UblInvoiceData data;
};

ubl::UblInvoiceData base_invoice();
std::vector<UblFixture> ubl_fixtures();

}  // namespace tovanel::test
