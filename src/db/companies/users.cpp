#include "db/companies/users.hpp"

#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kUsersCount = "SELECT COUNT(*) FROM users";
constexpr const char* kUsersList =
    "SELECT id, username, role, is_active, failed_attempts, locked_until, created_at, last_login "
    "FROM users ORDER BY created_at ASC";
constexpr const char* kUsersById =
    "SELECT id, username, role, is_active, failed_attempts, locked_until, created_at, last_login "
    "FROM users WHERE id = ?1";
constexpr const char* kUsersInsert =
    "INSERT INTO users (id, username, password_hash, role, is_active, failed_attempts, created_at) "
    "VALUES (?1, ?2, ?3, ?4, 1, 0, ?5)";
constexpr const char* kLoginRow =
    "SELECT id, password_hash, role, is_active, failed_attempts, locked_until FROM users "
    "WHERE username = ?1";
// One statement: the increment and the lock decision see the same stored count.
constexpr const char* kFailedLogin =
    "UPDATE users SET failed_attempts = failed_attempts + 1, "
    "locked_until = CASE WHEN failed_attempts + 1 >= ?3 THEN ?2 + ?4 ELSE NULL END WHERE id = ?1";
constexpr const char* kSuccessfulLogin =
    "UPDATE users SET failed_attempts = 0, locked_until = NULL, last_login = ?2 WHERE id = ?1";
constexpr const char* kLastCompany = "SELECT last_company_id FROM users WHERE id = ?1";
constexpr const char* kLastCompanies =
    "SELECT DISTINCT last_company_id FROM users WHERE is_active = 1 AND last_company_id IS NOT "
    "NULL ORDER BY last_company_id";
constexpr const char* kRememberCompany = "UPDATE users SET last_company_id = ?2 WHERE id = ?1";
constexpr const char* kRoleAndActive = "SELECT role, is_active FROM users WHERE id = ?1";
constexpr const char* kOtherActiveAdmins =
    "SELECT COUNT(*) FROM users WHERE role = 'admin' AND is_active = 1 AND id <> ?1";
constexpr const char* kSetRole = "UPDATE users SET role = ?2 WHERE id = ?1";
constexpr const char* kUsersSetActive = "UPDATE users SET is_active = ?2 WHERE id = ?1";
constexpr const char* kResetPassword =
    "UPDATE users SET password_hash = ?2, failed_attempts = 0, locked_until = NULL WHERE id = ?1";

// Columns of the login row decode leniently; see LoginRow.
std::string users_text_or_empty(const Statement& st, int column) {
  return st.is_null(column) ? std::string() : st.text(column);
}

User read_user(const Statement& st) {
  for (int column : {0, 1, 2, 3, 4, 6}) {
    if (st.is_null(column)) throw AppError::database("users: unexpected NULL column");
  }
  User u;
  u.id = st.text(0);
  u.username = st.text(1);
  u.role = st.text(2);
  u.is_active = st.int64(3) != 0;
  u.failed_attempts = st.int64(4);
  u.locked_until = st.optional_int64(5);
  u.created_at = st.int64(6);
  u.last_login = st.optional_int64(7);
  return u;
}

void bind_new_user(Statement& st, const NewUser& user) {
  st.bind(1, user.id)
      .bind(2, user.username)
      .bind(3, user.password_hash)
      .bind(4, user.role)
      .bind(5, user.created_at);
}

}  // namespace

std::int64_t count_users(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUsersCount);
  st.step();
  return st.int64(0);
}

std::vector<User> list_users(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUsersList);
  std::vector<User> out;
  while (st.step()) out.push_back(read_user(st));
  return out;
}

std::optional<User> find_user(Pool& pool, std::string_view id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUsersById);
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return read_user(st);
}

void insert_user(Pool& pool, const NewUser& user) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kUsersInsert);
  bind_new_user(st, user);
  st.exec();
}

bool insert_first_user(Pool& pool, const NewUser& user) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto count = conn->prepare(kUsersCount);
    count.step();
    if (count.int64(0) != 0) return false;
  }
  auto st = conn->prepare(kUsersInsert);
  bind_new_user(st, user);
  st.exec();
  tx.commit();
  return true;
}

std::optional<LoginRow> find_login_row(Pool& pool, std::string_view username) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kLoginRow);
  st.bind(1, username);
  if (!st.step()) return std::nullopt;
  LoginRow row;
  row.id = users_text_or_empty(st, 0);
  row.password_hash = users_text_or_empty(st, 1);
  row.role = users_text_or_empty(st, 2);
  row.is_active = st.optional_int64(3).value_or(1);
  row.failed_attempts = st.optional_int64(4).value_or(0);
  row.locked_until = st.optional_int64(5);
  return row;
}

void record_failed_login(Pool& pool, std::string_view id, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kFailedLogin)
      .bind(1, id)
      .bind(2, now)
      .bind(3, kLockAfterFailures)
      .bind(4, kLockSeconds)
      .exec();
}

void record_successful_login(Pool& pool, std::string_view id, std::int64_t now) {
  auto conn = pool.acquire();
  conn->prepare(kSuccessfulLogin).bind(1, id).bind(2, now).exec();
}

std::optional<std::string> last_company_of(Pool& pool, std::string_view user_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kLastCompany);
  st.bind(1, user_id);
  return st.step() ? st.optional_text(0) : std::nullopt;
}

std::vector<std::string> last_companies(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kLastCompanies);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

bool remember_last_company(Pool& pool, std::string_view user_id, std::string_view company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kRememberCompany).bind(1, user_id).bind(2, company_id).exec() > 0;
}

UpdateUserOutcome update_user_row(Pool& pool, std::string_view id,
                                  const std::optional<std::string>& role,
                                  std::optional<bool> is_active) {
  auto conn = pool.acquire();
  // IMMEDIATE: the guard's count and the write hold the write lock together, so two
  // administrators cannot demote each other at the same moment.
  Transaction tx(*conn);
  std::string stored_role;
  std::int64_t stored_active = 1;
  {
    auto st = conn->prepare(kRoleAndActive);
    st.bind(1, id);
    if (!st.step()) return UpdateUserOutcome::NotFound;
    stored_role = users_text_or_empty(st, 0);
    stored_active = st.optional_int64(1).value_or(1);
  }
  const bool demotes = role && *role != "admin";
  const bool disables = is_active && !*is_active;
  if (stored_role == "admin" && stored_active == 1 && (demotes || disables)) {
    auto st = conn->prepare(kOtherActiveAdmins);
    st.bind(1, id);
    st.step();
    if (st.int64(0) == 0) return UpdateUserOutcome::LastAdmin;
  }
  if (role) conn->prepare(kSetRole).bind(1, id).bind(2, *role).exec();
  if (is_active) conn->prepare(kUsersSetActive).bind(1, id).bind(2, *is_active).exec();
  tx.commit();
  return UpdateUserOutcome::Updated;
}

bool reset_user_password(Pool& pool, std::string_view id, std::string_view password_hash) {
  auto conn = pool.acquire();
  return conn->prepare(kResetPassword).bind(1, id).bind(2, password_hash).exec() > 0;
}

}  // namespace tovanel::db
