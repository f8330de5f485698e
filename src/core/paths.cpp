#include "core/paths.hpp"

#include <cstdlib>

#include "error/app_error.hpp"

namespace tovanel {

std::filesystem::path app_data_dir() {
  // An XDG_DATA_HOME that is not absolute is ignored, as the base-directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && *home == '/')
    return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
  throw AppError::shell(
      "cannot resolve the application data folder: neither XDG_DATA_HOME nor HOME is set");
}

std::filesystem::path log_dir() { return app_data_dir() / "logs"; }

}  // namespace tovanel
