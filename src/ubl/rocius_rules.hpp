#pragma once
// The national CIUS-RO business rules, checked on the invoice records before a document
// leaves: errors block the upload, warnings only inform. Every text starts with its rule
// code; the order of the texts is fixed, so the same invoice always reads the same.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ubl/document.hpp"

namespace tovanel::ubl {

struct CiusRoReport {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

CiusRoReport validate_cius_ro(const UblInvoiceData& input);

// An intra-community supply's delivery place (the customer's address) without its region.
inline constexpr std::string_view kDeliveryRegionMissing =
    "[BR-RO-211] Factura conține linii cu categoria TVA 'K' (livrare intracomunitară), iar "
    "adresa de livrare (adresa clientului) nu are regiunea (județ, provincie, land). Completați "
    "regiunea în fișa clientului.";

// Characters as the authority counts them: whitespace runs collapsed, ends trimmed.
std::size_t normalized_text_length(std::string_view text);

// "[code] field are N caractere (maximum M). ..." — the one text of a length refusal, so the
// record check and the XML check say the same.
std::string length_error_text(std::string_view code, std::string_view field, std::size_t count,
                              std::size_t limit);

}  // namespace tovanel::ubl
