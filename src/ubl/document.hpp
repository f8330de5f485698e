#pragma once
// What the electronic invoice, the national-rule check and the invoice PDF read of one
// issued invoice: the invoice row and its lines in the stored text form, the issuing
// company, the customer and, for a storno, the number of the invoice it corrects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/companies/companies.hpp"
#include "db/partners/contacts.hpp"

namespace tovanel::ubl {

struct InvoiceDocLine {
  std::int64_t position = 0;
  std::string name;
  std::optional<std::string> description;
  std::string quantity;
  std::string unit;
  std::string unit_price;
  std::string vat_rate;
  std::string vat_category;
  std::string subtotal_amount;
  std::string vat_amount;
  // A line's own remark; the deduction of a settled advance names the advance invoice here.
  std::optional<std::string> note{};
};

// An advance invoice settled by the invoice: its number and issue date.
struct AdvanceReference {
  std::string full_number;
  std::string issue_date;
};

struct InvoiceDocHeader {
  std::string full_number;
  std::string series;
  std::int64_t number = 0;
  std::string issue_date;
  std::string due_date;
  std::string currency;
  std::optional<double> exchange_rate;
  std::string subtotal_amount;
  std::string vat_amount;
  std::string total_amount;
  std::string payment_means_code;
  std::optional<std::string> notes;
};

struct UblInvoiceData {
  InvoiceDocHeader invoice;
  db::Contact customer;
  std::vector<InvoiceDocLine> lines;  // position ascending
  db::Company company;
  // Present only for a storno: the full number of the corrected invoice.
  std::optional<std::string> billing_reference;
  // The corrected invoice's issue date (YYYY-MM-DD), when it is known.
  std::optional<std::string> billing_reference_date;
  // The advances a final invoice settles; each also has its deduction line among `lines`.
  std::vector<AdvanceReference> advances;
};

}  // namespace tovanel::ubl
