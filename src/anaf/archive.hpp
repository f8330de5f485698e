#pragma once
// Where the program keeps the invoice files it exchanges with the tax authority: one folder
// per company, year and invoice number under the archive root, each level made safe as a
// single folder name.
//
//   sent_invoice_folder("/a", "RO123", "2025-03-14", "FA/2025 001")  ->
//   /a/sent/RO123/2025/FA2025001

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovanel::anaf {

// One folder name from any text: keeps, in order, the Unicode letters and digits and
// "-", "_", "."; drops everything else (bytes that are not UTF-8 included) and stops after
// 64 kept characters. An empty text gives an empty name.
std::string sanitize_path_component(std::string_view text);

// root / "sent" / cui / year / number, each level through sanitize_path_component; the
// year is the first four characters of the issue date, "0000" when it is shorter.
std::filesystem::path sent_invoice_folder(const std::filesystem::path& root, std::string_view cui,
                                          std::string_view issue_date,
                                          std::string_view full_number);

// True when `path` lies inside `root` once "." and ".." are resolved (compared by path
// components, so "/a/bc" is not inside "/a/b").
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// The fiscal code as the e-Factura services take it: its ASCII digits only (no "RO", no
// spaces).
std::string efactura_cif(std::string_view cui);

}  // namespace tovanel::anaf
