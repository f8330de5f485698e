#pragma once
// The one check every file export passes before it writes: a local absolute path, no
// ".." components, a known extension, and an existing parent folder.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "error/app_error.hpp"

namespace tovanel::util {

// Answers `path` unchanged (not normalised) as a file-system path, or throws a Validation
// AppError with the text of the first rule that fails. Resolves the parent once; creates
// nothing, and an existing file at the path is accepted.
std::filesystem::path validate_export_path(std::string_view path);

// "Directorul țintă nu există." The resolution error is deliberately not reported.
AppError missing_directory_error(const std::error_code& resolution_error);

// "Cale invalidă." for a path without a parent.
AppError invalid_path_error();

}  // namespace tovanel::util
