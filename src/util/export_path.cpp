#include "util/export_path.hpp"

#include <array>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace tovanel::util {
namespace {

constexpr std::string_view kExportPathNotAbsolute = "Calea trebuie să fie absolută.";
constexpr std::string_view kExportPathNetworkPath = "Locațiile de rețea (UNC/SMB) nu sunt permise.";
constexpr std::string_view kParentComponent = "Calea nu poate conține componente '..'.";
constexpr std::string_view kExportPathBadExtension =
    "Extensie fișier nepermisă: .{}. Permise: csv, xlsx, xml, txt, zip.";
constexpr std::string_view kExportPathInvalidPath = "Cale invalidă.";
constexpr std::string_view kMissingDirectory = "Directorul țintă nu există.";

constexpr std::string_view kInsideDataFolder =
    "Fișierul {} se află în dosarul de date al programului și nu poate fi scris acolo; alegeți "
    "alt dosar.";
constexpr std::string_view kInsideArchive =
    "Fișierul {} se află în dosarul arhivei de facturi și nu poate fi scris acolo; alegeți alt "
    "dosar.";

constexpr std::array<std::string_view, 5> kAllowedExtensions = {"csv", "xlsx", "xml", "txt", "zip"};

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Two backslashes open a network share; it counts as absolute so that it is refused as a
// network location rather than as a relative path.
bool is_network_form(std::string_view path) {
  return path.starts_with("//") || path.starts_with("\\\\");
}

bool is_absolute(std::string_view path) { return path.starts_with('/') || is_network_form(path); }

// Calls `visit` for every component split at either separator, skipping empty and "."
// components.
template <typename Visit>
void for_each_component(std::string_view path, Visit visit) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") visit(part);
    start = end + 1;
  }
}

// The text after the last dot; empty when there is no dot or the only dot leads.
std::string_view extension_of(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return file_name.substr(dot + 1);
}

std::mutex& places_mutex() {
  static std::mutex m;
  return m;
}
std::function<std::vector<ProtectedPlace>()>& places_source() {
  static std::function<std::vector<ProtectedPlace>()> source;
  return source;
}

std::vector<ProtectedPlace> protected_places() {
  std::function<std::vector<ProtectedPlace>()> source;
  {
    std::lock_guard lock(places_mutex());
    source = places_source();
  }
  return source ? source() : std::vector<ProtectedPlace>{};
}

}  // namespace

void set_protected_places(std::function<std::vector<ProtectedPlace>()> places) {
  std::lock_guard lock(places_mutex());
  places_source() = std::move(places);
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& place) {
  std::error_code ec;
  const auto f = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const auto d = std::filesystem::weakly_canonical(place, ec);
  if (ec || d.empty()) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di) {
    if (di->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *di) return false;
    ++fi;
  }
  return true;
}

AppError missing_directory_error(const std::error_code&) {
  return AppError::validation(std::string(kMissingDirectory));
}

AppError invalid_path_error() { return AppError::validation(std::string(kExportPathInvalidPath)); }

std::filesystem::path validate_export_path(std::string_view path) {
  if (!is_absolute(path)) throw AppError::validation(std::string(kExportPathNotAbsolute));
  if (is_network_form(path)) throw AppError::validation(std::string(kExportPathNetworkPath));

  bool has_parent_component = false;
  std::string_view file_name;
  for_each_component(path, [&](std::string_view part) {
    if (part == "..") has_parent_component = true;
    file_name = part;
  });
  if (has_parent_component) throw AppError::validation(std::string(kParentComponent));

  const std::string_view extension = extension_of(file_name);
  bool allowed = false;
  for (std::string_view candidate : kAllowedExtensions) allowed = allowed || extension == candidate;
  if (!allowed)
    throw AppError::validation(fmt::format(fmt::runtime(kExportPathBadExtension), extension));

  std::filesystem::path result{std::string(path)};
  const std::filesystem::path parent = result.parent_path();
  if (parent.empty()) throw invalid_path_error();

  std::error_code ec;
  (void)std::filesystem::canonical(parent, ec);
  if (ec) throw missing_directory_error(ec);
  // The written file replaces a link at the path, but a path inside the books' folders
  // could still replace one of their files.
  for (const ProtectedPlace& place : protected_places()) {
    if (is_inside(result, place.path) || is_inside(result.parent_path(), place.path)) {
      throw AppError::validation(
          fmt::format(fmt::runtime(place.archive ? kInsideArchive : kInsideDataFolder), path));
    }
  }
  return result;
}

}  // namespace tovanel::util
