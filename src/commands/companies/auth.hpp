#pragma once
// Users, passwords, login and the session commands.

#include <optional>
#include <string>

#include "db/companies/users.hpp"
#include "state/app_state.hpp"
#include "util/json_record.hpp"

namespace tovanel {
class CommandRegistry;
TOVANEL_JSON_RECORD(SessionUser, id, username, role)
}  // namespace tovanel

namespace tovanel::db {
TOVANEL_JSON_RECORD(User, id, username, role, is_active, failed_attempts, locked_until, created_at,
                    last_login)
}  // namespace tovanel::db

namespace tovanel {

struct AuthStatus {
  bool needs_setup = false;
  bool authenticated = false;
  std::optional<SessionUser> current_user;
  // The company the signed-in user worked in last.
  std::optional<std::string> last_company_id;
};
TOVANEL_JSON_RECORD(AuthStatus, needs_setup, authenticated, current_user, last_company_id)

struct CreateUserInput {
  std::string username;
  std::string password;
  std::string role;
};
TOVANEL_JSON_RECORD(CreateUserInput, username, password, role)

struct UpdateUserInput {
  std::optional<std::string> role;
  std::optional<bool> is_active;
};
TOVANEL_JSON_RECORD(UpdateUserInput, role, is_active)

// The wait shown for a lock ending at `locked_until`: whole minutes, rounded up.
std::int64_t lock_minutes_left(std::int64_t locked_until, std::int64_t now);

void register_auth_commands(CommandRegistry& registry);

}  // namespace tovanel
