#include "state/archive_dir.hpp"

#include <optional>
#include <string>

#include "core/paths.hpp"
#include "db/pool/pool.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"

namespace tovanel {

std::filesystem::path resolve_archive_dir(db::Pool& pool) {
  const auto data_dir = app_data_dir();
  std::optional<std::string> value;
  try {
    value = db::get_setting_value(pool, "archive_path_override");
  } catch (const AppError&) {
    // An unreadable setting counts as absent.
  }
  if (value && !value->empty()) return std::filesystem::path(*value);
  return data_dir / "archive";
}

std::filesystem::path resolve_archive_dir(const AppState& state) {
  return resolve_archive_dir(state.pool());
}

std::vector<std::filesystem::path> kept_file_roots(db::Pool& pool) {
  try {
    return {app_data_dir(), resolve_archive_dir(pool)};
  } catch (const AppError&) {
    return {};
  }
}

std::vector<std::filesystem::path> kept_file_roots(const AppState& state) {
  return kept_file_roots(state.pool());
}

}  // namespace tovanel
