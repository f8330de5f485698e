#pragma once
// The Romanian explanation of a rejection the tax authority reports for an uploaded
// invoice: a known error code found in its description becomes a fixed sentence with the
// corrective action; anything else is the authority's own text, shortened.
//
//   anaf::describe_anaf_errors(R"(<Errors errorMessage="SUMA_TVA"/>)");
//   // "Suma TVA calculată nu corespunde cu sumele pe linii. Verificați cotele TVA."

#include <string>
#include <string_view>

namespace tovanel::anaf {

// Never empty, never fails; no I/O. The code is taken from the first errorMessage="..."
// attribute, or, only when there is none (or it is not closed), from the first
// "eroare":"..." member; it is matched whole after Unicode upper-casing. An unknown or
// missing code gives "Eroare ANAF: " and the first 200 characters of the whole input.
std::string describe_anaf_errors(std::string_view description);

}  // namespace tovanel::anaf
