#pragma once
// The UBL 2.1 document of one issued invoice in the national CIUS-RO profile: the bytes the
// XML file, the pre-submission check and the upload all share. A storno becomes a
// CreditNote (type 381) with positive quantities and a billing reference, since the
// authority refuses an Invoice carrying 381.

#include <optional>
#include <string>
#include <string_view>

#include "ubl/document.hpp"
#include "util/decimal.hpp"

namespace tovanel::ubl {

inline constexpr std::string_view kCiusRoCustomizationId =
    "urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1";
inline constexpr std::string_view kPeppolProfileId = "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0";

// The document as UTF-8 text starting with a byte order mark, on a single line; the same
// input always gives the same bytes. Throws AppError (Xml) only if the XML writer fails.
std::string write_ubl_invoice(const UblInvoiceData& data);

// Stored decimal text, trimmed, to exactly two decimals (halves away from zero); text that
// does not parse is 0.00.
std::string format_amount_2dp(std::string_view text);

// A supplier's VAT code: "RO" before the digits of its fiscal code, however it is stored.
std::string supplier_vat_code(std::string_view cui);

// A customer's VAT code: the code with its own two letters, else with its country's (RO
// for a Romanian customer or one without a country).
std::string customer_vat_code(std::string_view cui, std::string_view country);

// The VAT identifiers the document gives its parties, nullopt where it gives none: the
// supplier's when it is a VAT payer, the customer's when it is one or takes an
// intra-community supply; neither on a document with a line outside the scope of VAT.
std::optional<std::string> document_supplier_vat_id(const UblInvoiceData& data);
std::optional<std::string> document_customer_vat_id(const UblInvoiceData& data);

// The code a party is printed with: its VAT code when it is registered for VAT, else its
// fiscal code as stored, trimmed ("" for a customer without one).
std::string printed_company_code(const db::Company& company);
std::string printed_customer_code(const db::Contact& customer);

// The stored decimal text as a value (trimmed; 0 when it does not parse).
util::Decimal decimal_or_zero(std::string_view text);

}  // namespace tovanel::ubl
