#pragma once
// The printed cash receipt: one A5 landscape page with the issuing company, the number,
// the payer, the amount in figures and in words, the invoice it pays and two signature
// places, drawn with the embedded Liberation Sans faces so every Romanian letter prints
// and extracts as itself.

#include <optional>
#include <string>

#include "db/companies/companies.hpp"
#include "db/retail/receipts.hpp"

namespace tovanel::ubl {

// The PDF file's bytes; touches no database and no file. Throws AppError (Pdf) when the
// fonts or the PDF writer fail.
std::string render_receipt_pdf(const db::Receipt& receipt, const db::Company& company,
                               const std::optional<std::string>& payer_contact_name,
                               const std::optional<std::string>& invoice_full_number);

// "1234.5" -> "1.234,50": two decimals (halves away from zero), points between thousands.
std::string receipt_amount_text(const util::Decimal& amount);

}  // namespace tovanel::ubl
