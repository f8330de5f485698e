#pragma once
// The one check every file export passes before it writes: a local absolute path, no
// ".." components, a known extension, an existing parent folder, and a place outside the
// program's own folders (the books, their archive), a link there included.

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "error/app_error.hpp"

namespace tovanel::util {

// A folder or file no export may write into or over.
struct ProtectedPlace {
  std::filesystem::path path;
  bool archive = false;  // the invoice archive, else the data folder or the books' files
};
// Installed by the program's state and asked afresh on every check; none by default.
void set_protected_places(std::function<std::vector<ProtectedPlace>()> places);

// Whether `path` (its links resolved) is `place` or lies inside it.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& place);

// Answers `path` unchanged (not normalised) as a file-system path, or throws a Validation
// AppError with the text of the first rule that fails. Resolves the parent once; creates
// nothing, and an existing file at the path is accepted.
std::filesystem::path validate_export_path(std::string_view path);

// "Directorul țintă nu există." The resolution error is deliberately not reported.
AppError missing_directory_error(const std::error_code& resolution_error);

// "Cale invalidă." for a path without a parent.
AppError invalid_path_error();

}  // namespace tovanel::util
