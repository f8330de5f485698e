#pragma once
// The authority's signed archive of a validated invoice, kept as "invoice_semnat.zip"
// beside the invoice's archived XML. Best effort: every failure is one WARN line and
// nothing more, since the validation stands without the archive. Answers the stored file,
// which the caller records on the invoice so the screens can offer it.
//
//   store_signed_archive(client, token, invoice.full_number, invoice.xml_path, answer.index);

#include <optional>
#include <string>

#include "anaf/client.hpp"

namespace tovanel::anaf {

inline constexpr std::string_view kSignedArchiveName = "invoice_semnat.zip";

std::optional<std::string> store_signed_archive(const AnafClient& client, const std::string& token,
                                                const std::string& invoice_number,
                                                const std::optional<std::string>& xml_path,
                                                const std::optional<std::string>& download_id);

}  // namespace tovanel::anaf
