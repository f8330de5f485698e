#pragma once
// Application users: the rows, the login counters and the administrator guard.
// Statements run on pooled connections of their own; failures are AppError (Database).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct User {
  std::string id;
  std::string username;
  std::string role;
  bool is_active = true;
  std::int64_t failed_attempts = 0;
  std::optional<std::int64_t> locked_until;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> last_login;
};

struct NewUser {
  std::string id;
  std::string username;
  std::string password_hash;
  std::string role;
  std::int64_t created_at = 0;
};

// What the login reads of a user; a column that does not decode takes the default.
struct LoginRow {
  std::string id;
  std::string password_hash;
  std::string role;
  std::int64_t is_active = 1;
  std::int64_t failed_attempts = 0;
  std::optional<std::int64_t> locked_until;
};

inline constexpr std::int64_t kLockAfterFailures = 5;
inline constexpr std::int64_t kLockSeconds = 900;

std::int64_t count_users(Pool& pool);

// Every user by creation time.
std::vector<User> list_users(Pool& pool);

std::optional<User> find_user(Pool& pool, std::string_view id);

// Inserts an active user without failures. A taken user name is a Database error.
void insert_user(Pool& pool, const NewUser& user);

// Inserts the user only while the table is empty, in one write transaction, so two
// first-run setups cannot both succeed. False when a user already exists.
bool insert_first_user(Pool& pool, const NewUser& user);

std::optional<LoginRow> find_login_row(Pool& pool, std::string_view username);

// Counts one wrong password in a single statement, so concurrent failures are all
// counted; from the fifth failure on the account is locked until now + 900 s.
void record_failed_login(Pool& pool, std::string_view id, std::int64_t now);

void record_successful_login(Pool& pool, std::string_view id, std::int64_t now);

// The company the user last worked in, nullopt when none was recorded.
std::optional<std::string> last_company_of(Pool& pool, std::string_view user_id);
// The companies the active users last worked in, each once, in the order of their ids.
std::vector<std::string> last_companies(Pool& pool);
// Records `company_id` as the user's last company; false when no row has this id.
bool remember_last_company(Pool& pool, std::string_view user_id, std::string_view company_id);

enum class UpdateUserOutcome { Updated, NotFound, LastAdmin };

// Sets role and/or active flag in one transaction, refusing to demote or disable the
// last active administrator.
UpdateUserOutcome update_user_row(Pool& pool, std::string_view id,
                                  const std::optional<std::string>& role,
                                  std::optional<bool> is_active);

// Replaces the hash and clears failures and lock; false when no row has this id.
bool reset_user_password(Pool& pool, std::string_view id, std::string_view password_hash);

}  // namespace tovanel::db
