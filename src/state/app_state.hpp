#pragma once
// The one application state of the process: the database pool and the login session.
//
// Every member is a shared cell: copying an AppState yields a second handle to the same
// pool, lock and session, never a second session. The session fields change only through
// set_session_user / clear_session below and the gate's idle expiry (ipc/gate.hpp).
//
// Thread safety: every function may be called from any thread. The three atomic session
// fields are read and written by single loads and stores, never as one unit.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "db/pool/pool_fwd.hpp"

namespace tovanel {

struct SessionUser {
  std::string id;
  std::string username;
  std::string role;  // the role text as stored for the user

  bool operator==(const SessionUser&) const = default;
};

inline constexpr std::uint8_t kRoleAdmin = 0;
inline constexpr std::uint8_t kRoleContabil = 1;
inline constexpr std::uint8_t kRoleOperator = 2;
inline constexpr std::uint8_t kRoleViewer = 3;
inline constexpr std::uint8_t kRoleNone = 255;

// "admin" 0, "contabil" 1, "operator" 2, "viewer" 3, matched exactly; anything else 255.
std::uint8_t role_code_for(std::string_view role_text);

// The system clock in whole Unix seconds, rounded down; 0 before 1970-01-01.
std::int64_t unix_seconds_now();

class AppState {
 public:
  // Builds the state over the pool, logged out with no stored user, and logs
  // "AppState initialized".
  explicit AppState(std::shared_ptr<db::Pool> pool);

  db::Pool& pool() const { return *cells_->pool; }
  const std::shared_ptr<db::Pool>& pool_handle() const { return cells_->pool; }

  // Held around every refresh of a company's authorisation tokens. One lock for the
  // whole process, whatever handle it is reached through.
  std::mutex& token_refresh_lock() const;

  bool authenticated() const { return cells_->authenticated.load(); }
  std::uint8_t role_code() const { return cells_->role_code.load(); }
  std::int64_t last_activity() const { return cells_->last_activity.load(); }

  // The session's raw cells, for the session transitions and the gate only.
  struct Cells {
    std::shared_ptr<db::Pool> pool;
    std::atomic<bool> authenticated{false};
    std::atomic<std::uint8_t> role_code{kRoleNone};
    std::shared_mutex user_lock;
    std::optional<SessionUser> current_user;
    std::atomic<std::int64_t> last_activity{0};
  };
  Cells& cells() const { return *cells_; }

  // Two handles are the same state when they share their cells.
  bool same_as(const AppState& other) const { return cells_ == other.cells_; }

 private:
  std::shared_ptr<Cells> cells_;
};

// Logs the user in: stores role_code, last_activity (= now) and authenticated, in this
// order, then replaces the stored user under the write lock. A second login replaces
// the first user without a logout.
void set_session_user(const AppState& state, SessionUser user);
void set_session_user(const AppState& state, SessionUser user, std::int64_t now);

// Logs out: under the write lock, drops the stored user, then stores role_code 255,
// last_activity 0 and authenticated false, in this order.
void clear_session(const AppState& state);

// Serves `pool` from now on. Only under the maintenance lock (state/maintenance.hpp),
// when no command or background pass is reading the pool.
void replace_pool(const AppState& state, std::shared_ptr<db::Pool> pool);

// A copy of the stored user, or none. After an idle expiry it is still the last user.
std::optional<SessionUser> current_session_user(const AppState& state);

}  // namespace tovanel
