#pragma once
// The UBL 2.1 document of one issued invoice in the national CIUS-RO profile: the bytes the
// XML file, the pre-submission check and the upload all share. A storno becomes a
// CreditNote (type 381) with positive quantities and a billing reference, since the
// authority refuses an Invoice carrying 381.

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

// The stored decimal text as a value (trimmed; 0 when it does not parse).
util::Decimal decimal_or_zero(std::string_view text);

}  // namespace tovanel::ubl
