#pragma once
// Printable documents: a page the front end built (HTML or SVG) is written to the program's
// own documents folder and opened in the desktop's default program, which prints it.

#include <filesystem>
#include <string_view>

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_document_commands(CommandRegistry& registry);

// Where printable documents are written: "documents" under the application-data folder.
std::filesystem::path documents_dir();

// Throws a Validation AppError unless `name` is a plain file name (no folder, no "..", no
// control characters, at most kMaxDocumentNameBytes bytes) ending in ".html" or ".svg".
inline constexpr std::size_t kMaxDocumentNameBytes = 120;
void check_document_name(std::string_view name);

}  // namespace tovanel
