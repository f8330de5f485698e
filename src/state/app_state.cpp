#include "state/app_state.hpp"

#include <chrono>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "db/pool/pool.hpp"
#include "error/app_error.hpp"
#include "state/archive_dir.hpp"
#include "state/session_serial.hpp"
#include "util/dates.hpp"
#include "util/export_path.hpp"

namespace tovanel {

std::uint8_t role_code_for(std::string_view role_text) {
  if (role_text == "admin") return kRoleAdmin;
  if (role_text == "contabil") return kRoleContabil;
  if (role_text == "operator") return kRoleOperator;
  if (role_text == "viewer") return kRoleViewer;
  return kRoleNone;
}

std::int64_t unix_seconds_now() { return util::unix_seconds_now(); }

AppState::AppState(std::shared_ptr<db::Pool> pool) : cells_(std::make_shared<Cells>()) {
  cells_->pool = std::move(pool);
  // Exports never write into the books' own folders: the data folder, the archive folder
  // in use, and the database file with its companions wherever it lies.
  util::set_protected_places([weak = std::weak_ptr<Cells>(cells_)] {
    std::vector<util::ProtectedPlace> places;
    try {
      places.push_back({app_data_dir(), false});
    } catch (const AppError&) {
    }
    const auto cells = weak.lock();
    const std::shared_ptr<db::Pool> pool = cells ? cells->pool : nullptr;
    if (!pool) return places;
    try {
      const std::filesystem::path db = pool->connection_options().file;
      for (const char* side : {"", "-wal", "-shm", ".bak"}) places.push_back({db.string() + side});
      places.push_back({std::filesystem::path(db).replace_extension("db.bak")});
      places.push_back({resolve_archive_dir(*pool), true});
    } catch (const AppError&) {
    }
    return places;
  });
  log::info(log::kTargetLib, "AppState initialized");
}

std::mutex& AppState::token_refresh_lock() const {
  // Refreshes are serialised across the whole process, not per handle.
  static std::mutex lock;
  return lock;
}

void set_session_user(const AppState& state, SessionUser user) {
  set_session_user(state, std::move(user), unix_seconds_now());
}

namespace {

std::atomic<std::uint64_t>& serial_cell() {
  static std::atomic<std::uint64_t> serial{0};
  return serial;
}

}  // namespace

std::uint64_t session_serial() { return serial_cell().load(); }

void set_session_user(const AppState& state, SessionUser user, std::int64_t now) {
  serial_cell().fetch_add(1);
  auto& cells = state.cells();
  cells.role_code.store(role_code_for(user.role));
  cells.last_activity.store(now < 0 ? 0 : now);
  cells.authenticated.store(true);
  std::unique_lock lock(cells.user_lock);
  cells.current_user = std::move(user);
}

void clear_session(const AppState& state) {
  serial_cell().fetch_add(1);
  auto& cells = state.cells();
  std::unique_lock lock(cells.user_lock);
  cells.current_user.reset();
  cells.role_code.store(kRoleNone);
  cells.last_activity.store(0);
  cells.authenticated.store(false);
}

std::optional<SessionUser> current_session_user(const AppState& state) {
  auto& cells = state.cells();
  std::shared_lock lock(cells.user_lock);
  return cells.current_user;
}

void replace_pool(const AppState& state, std::shared_ptr<db::Pool> pool) {
  state.cells().pool = std::move(pool);
}

}  // namespace tovanel
